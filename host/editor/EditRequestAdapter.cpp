#include "host/editor/EditRequestAdapter.h"

#include "host/editor/ConfigMutationService.h"
#include "host/editor/EditPickerDataProviding.h"
#include "host/editor/EditorLogging.h"
#include "host/editor/SaveRefusals.h"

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

QCoro::Task<EditRequestAdapter::Outcome> EditRequestAdapter::applyEditsAwaited(ApplyEditsParams params, QUuid origin,
                                                                               ChangeReply<Outcome> answer) {
    const auto answered = [&answer](Outcome outcome) {
        if (answer) answer(outcome);
        return outcome;
    };
    if (!editingAllowed_) co_return answered(std::unexpected(unavailable()));
    const std::weak_ptr<const bool> alive = alive_;
    // A phone that sends an edit again while its first run is still under way (waiting its turn
    // or its write) gets that run's outcome, once there is one: the edit is made once.
    if (const auto running = underWay_.find(params.editId); running != underWay_.end()) {
        // Answered as soon as the first run is, right after it.
        const auto told = std::make_shared<std::optional<Outcome>>();
        running->second.repeats.push_back([told, answer, editId = params.editId](const Outcome& outcome) {
            qCInfo(lcEditRequestAdapter, "Replaying the recorded outcome of edit %s", editId.c_str());
            *told = outcome;
            if (answer) answer(outcome);
        });
        QFuture<void> firstRun = running->second.done;
        co_await firstRun;
        if (alive.expired()) co_return std::unexpected(EditRejection::editingUnavailable());
        if (*told) co_return std::move(**told);
    }
    if (auto recorded = resultCache_.outcome(params.editId)) {
        // Recorded once its write was lasting: the run is over.
        qCInfo(lcEditRequestAdapter, "Replaying the recorded outcome of edit %s", params.editId.c_str());
        co_return answered(std::move(*recorded));
    }
    QPromise<void> run;
    run.start();
    underWay_.emplace(params.editId, Run{run.future(), {}});
    // The checked write refuses only with edit rejections, so every outcome is recorded as it is,
    // before it is answered.
    const std::string editId = params.editId;
    auto recordAndAnswer = [this, editId, answer = std::move(answer)](const Outcome& outcome) {
        resultCache_.record(outcome, editId);
        if (answer) answer(outcome);
        if (const auto run = underWay_.find(editId); run != underWay_.end()) {
            for (const auto& repeat : std::exchange(run->second.repeats, {})) repeat(outcome);
        }
    };
    auto applying = mutationService_.applyEditsAwaited(std::move(params), origin, std::move(recordAndAnswer));
    Outcome outcome = co_await std::move(applying);
    if (alive.expired()) co_return outcome;
    underWay_.erase(editId);
    run.finish();
    co_return outcome;
}

EditRejection EditRequestAdapter::unavailable() const {
    return SaveRefusals::namingDeck(EditRejection::editingUnavailable(), mutationService_.deckName());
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
    if (!editingAllowed_) co_return std::unexpected(unavailable());
    auto data = pickerData_.pickerData();
    co_return co_await std::move(data);
}

}  // namespace corvane
