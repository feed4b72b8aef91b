#pragma once

#include "host/editor/EditRequestAdapter.h"
#include "host/server/EditRequestHandling.h"

namespace corvane {

// The deck editor's edit request adapter as the server hands it a phone's edits and picker
// requests.
class ServerEditRequests final : public EditRequestHandling {
public:
    explicit ServerEditRequests(EditRequestAdapter& adapter) : adapter_(adapter) {}

    QCoro::Task<> applyEdits(ApplyEditsParams params, QUuid origin, Answer answer) override {
        auto applying = adapter_.applyEditsAwaited(std::move(params), origin, std::move(answer));
        co_await std::move(applying);
    }
    QCoro::Task<> untilDeckSaved() override { return adapter_.untilDeckSaved(); }
    QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() override {
        return adapter_.pickerData();
    }

private:
    EditRequestAdapter& adapter_;
};

}  // namespace corvane
