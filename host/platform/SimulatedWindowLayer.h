#pragma once

#include "host/platform/WindowLayer.h"

#include <string>
#include <vector>

namespace corvane {

// Windows set by the test; every operation is recorded as a line such as "activate 3".
class SimulatedWindowLayer final : public WindowLayer {
public:
    std::optional<DesktopWindow> activeWindow() override;
    std::vector<DesktopWindow> windows() override { return windows_; }
    bool activate(std::uint32_t windowId) override;
    bool close(std::uint32_t windowId) override { return record("close", windowId); }
    bool minimize(std::uint32_t windowId) override { return record("minimize", windowId); }
    bool toggleMaximized(std::uint32_t windowId) override { return record("toggleMaximized", windowId); }
    bool showingDesktop() override { return showingDesktop_; }
    bool setShowingDesktop(bool showing) override;

    // Bottom to top; the active window is the one set with setActive (none by default).
    void setWindows(std::vector<DesktopWindow> windows) { windows_ = std::move(windows); }
    void setActive(std::optional<std::uint32_t> windowId) { active_ = windowId; }
    const std::vector<std::string>& operations() const { return operations_; }

private:
    bool record(const std::string& operation, std::uint32_t windowId);

    std::vector<DesktopWindow> windows_;
    std::optional<std::uint32_t> active_;
    bool showingDesktop_ = false;
    std::vector<std::string> operations_;
};

}  // namespace corvane
