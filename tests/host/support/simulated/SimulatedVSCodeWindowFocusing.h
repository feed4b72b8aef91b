#pragma once

#include "host/actions/VSCodeWindowFocusing.h"

#include <vector>

namespace corvane {

// Records the project of every focus; each succeeds unless the test set a failure.
class SimulatedVSCodeWindowFocusing final : public VSCodeWindowFocusing {
public:
    QCoro::Task<std::expected<void, VSCodeError>> focusWindow(std::optional<std::string> folderPath,
                                                              std::string projectName) override {
        focused_.push_back(projectName + (folderPath ? " @ " + *folderPath : std::string()));
        if (failure_) co_return std::unexpected(*failure_);
        co_return std::expected<void, VSCodeError>{};
    }

    void setFailure(std::optional<VSCodeError> failure) { failure_ = std::move(failure); }
    // "<project>" or "<project> @ <folder>", in order.
    const std::vector<std::string>& focused() const { return focused_; }

private:
    std::optional<VSCodeError> failure_;
    std::vector<std::string> focused_;
};

}  // namespace corvane
