#pragma once

#include "host/platform/desktop/DesktopOpener.h"

#include <vector>

namespace corvane {

// Records every path and address it is asked to open.
class SimulatedDesktopOpener final : public DesktopOpener {
public:
    bool openPath(const std::string& path) override {
        openedPaths_.push_back(path);
        return true;
    }
    bool openURL(const std::string& url) override {
        openedURLs_.push_back(url);
        return true;
    }

    const std::vector<std::string>& openedPaths() const { return openedPaths_; }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

private:
    std::vector<std::string> openedPaths_;
    std::vector<std::string> openedURLs_;
};

}  // namespace corvane
