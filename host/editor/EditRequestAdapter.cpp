#include "host/editor/EditRequestAdapter.h"

#include "host/editor/ConfigMutationService.h"
#include "host/editor/EditPickerDataProviding.h"
#include "host/editor/EditorLogging.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>
#include <QtCore/QPromise>

namespace corvane {

EditRequestAdapter::EditRequestAdapter(ConfigMutationService& mutationService, EditResultCache& resultCache,
                                       EditPickerDataProviding& pickerData, bool editingAllowed)
    : mutationService_(mutationService),
      resultCache_(resultCache),
      pickerData_(pickerData),
      editingAllowed_(editingAllowed) {}

EditRequestAdapter::Outcome EditRequestAdapter::applyEdits(const ApplyEditsParams& params, const QUuid& origin,
                                                           const ResultPreparation& prepare) {
    if (!editingAllowed_) return std::unexpected(EditRejection::editingUnavailable());
    if (auto recorded = resultCache_.outcome(params.editId)) {
        qCInfo(lcEditRequestAdapter, "Replaying the recorded outcome of edit %s", params.editId.c_str());
        return std::move(*recorded);
    }
    // The checked write refuses only with edit rejections, so every outcome is recorded as it is.
    // A batch that changed the deck is recorded while its write becomes lasting, so that the
    // copy does not hold up its answer.
    bool recorded = false;
    Outcome outcome = mutationService_.applyEdits(params, origin, [&](const ApplyEditsResult& result) {
        resultCache_.record(result, params.editId);
        recorded = true;
        if (prepare) prepare(result);
    });
    if (!recorded) resultCache_.record(outcome, params.editId);
    return outcome;
}

QCoro::Task<EditRequestAdapter::Outcome> EditRequestAdapter::applyEditsAwaited(ApplyEditsParams params, QUuid origin,
                                                                               ResultPreparation prepare) {
    if (!editingAllowed_) co_return std::unexpected(EditRejection::editingUnavailable());
    const std::weak_ptr<const bool> alive = alive_;
    // A phone that sends an edit again while its first run is still under way (waiting its turn
    // or its write) gets that run's outcome, once there is one: the edit is made once.
    if (const auto running = underWay_.find(params.editId); running != underWay_.end()) {
        QFuture<void> firstRun = running->second;
        co_await firstRun;
        if (alive.expired()) co_return std::unexpected(EditRejection::editingUnavailable());
    }
    if (auto recorded = resultCache_.outcome(params.editId)) {
        qCInfo(lcEditRequestAdapter, "Replaying the recorded outcome of edit %s", params.editId.c_str());
        // Recorded while its write became lasting, perhaps: told only once it is.
        auto durable = mutationService_.untilDurable();
        if (!co_await std::move(durable)) co_return std::unexpected(EditRejection::editingUnavailable());
        co_return std::move(*recorded);
    }
    QPromise<void> run;
    run.start();
    underWay_.emplace(params.editId, run.future());
    bool recorded = false;
    auto applying = mutationService_.applyEditsAwaited(params, origin, [&](const ApplyEditsResult& result) {
        resultCache_.record(result, params.editId);
        recorded = true;
        if (prepare) prepare(result);
    });
    Outcome outcome = co_await std::move(applying);
    if (alive.expired()) co_return outcome;
    if (!recorded) resultCache_.record(outcome, params.editId);
    underWay_.erase(params.editId);
    run.finish();
    co_return outcome;
}

QCoro::Task<> EditRequestAdapter::untilDeckSaved() {
    if (!editingAllowed_ || !mutationService_.deckBeingSavedElsewhere()) co_return;
    qCInfo(lcEditRequestAdapter, "An edit waits: another program is saving the deck");
    const auto deadline = std::chrono::steady_clock::now() + deckSaveWait;
    // The wait is bounded: a program that keeps the file open for writing gets the edit refused
    // ("save_failed", saying so) rather than held for good.
    while (std::chrono::steady_clock::now() < deadline && mutationService_.deckBeingSavedElsewhere()) {
        co_await QCoro::sleepFor(deckSavePoll);
    }
}

QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> EditRequestAdapter::pickerData() {
    if (!editingAllowed_) co_return std::unexpected(EditRejection::editingUnavailable());
    auto data = pickerData_.pickerData();
    co_return co_await std::move(data);
}

}  // namespace corvane
