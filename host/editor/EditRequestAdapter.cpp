#include "host/editor/EditRequestAdapter.h"

#include "host/editor/ConfigMutationService.h"
#include "host/editor/EditPickerDataProviding.h"
#include "host/editor/EditorLogging.h"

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

QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> EditRequestAdapter::pickerData() {
    if (!editingAllowed_) co_return std::unexpected(EditRejection::editingUnavailable());
    auto data = pickerData_.pickerData();
    co_return co_await std::move(data);
}

}  // namespace corvane
