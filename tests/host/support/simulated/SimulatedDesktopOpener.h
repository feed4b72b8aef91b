#pragma once

#include "host/platform/desktop/DesktopOpener.h"

#include <optional>
#include <vector>

namespace corvane {

// Records every path and address it is asked to open; each opens, or fails as the test says.
class SimulatedDesktopOpener final : public DesktopOpener {
public:
    QCoro::Task<Opened> openPath(std::string path) override {
        openedPaths_.push_back(path);
        co_return outcome();
    }
    QCoro::Task<Opened> openURL(std::string url) override {
        openedURLs_.push_back(url);
        co_return outcome();
    }

    // From now on every request fails with the reason (or, with none, again succeeds).
    void setFailure(std::optional<std::string> reason) { failure_ = std::move(reason); }

    const std::vector<std::string>& openedPaths() const { return openedPaths_; }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

private:
    Opened outcome() const {
        if (failure_) return std::unexpected(*failure_);
        return {};
    }

    std::vector<std::string> openedPaths_;
    std::vector<std::string> openedURLs_;
    std::optional<std::string> failure_;
};

}  // namespace corvane
