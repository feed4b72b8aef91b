#pragma once

#include "host/editor/EditRequestAdapter.h"
#include "host/server/EditRequestHandling.h"

namespace corvane {

// The deck editor's edit request adapter as the server hands it a phone's edits and picker
// requests.
class ServerEditRequests final : public EditRequestHandling {
public:
    explicit ServerEditRequests(EditRequestAdapter& adapter) : adapter_(adapter) {}

    std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams& params, const QUuid& origin,
                                                              const ResultPreparation& prepare) override {
        return adapter_.applyEdits(params, origin, prepare);
    }
    QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> applyEditsAwaited(ApplyEditsParams params, QUuid origin,
                                                                                  ResultPreparation prepare) override {
        return adapter_.applyEditsAwaited(std::move(params), origin, std::move(prepare));
    }
    QCoro::Task<> untilDeckSaved() override { return adapter_.untilDeckSaved(); }
    QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() override {
        return adapter_.pickerData();
    }

private:
    EditRequestAdapter& adapter_;
};

}  // namespace corvane
