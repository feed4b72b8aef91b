#include "host/editor/EditRequestAdapter.h"

#include "host/editor/ConfigMutationService.h"
#include "host/editor/EditPickerDataProviding.h"
#include "host/editor/EditorLogging.h"

#include <qcoro/qcorotimer.h>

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
