#pragma once

#include "host/platform/windows/WindowApplications.h"

#include <map>

namespace corvane {

// Applications set by the test per window class name; other windows are named by their own
// names (WindowApplication::fromWindowNames).
class SimulatedWindowApplications final : public WindowApplications {
public:
    WindowApplication applicationOf(const DesktopWindow& window) override {
        const auto found = byClass_.find(window.className);
        return found != byClass_.end() ? found->second : WindowApplication::fromWindowNames(window);
    }

    void set(const std::string& className, WindowApplication application) {
        byClass_[className] = std::move(application);
    }

private:
    std::map<std::string, WindowApplication> byClass_;
};

}  // namespace corvane
