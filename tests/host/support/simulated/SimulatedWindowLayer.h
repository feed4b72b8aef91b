#pragma once

#include "host/platform/windows/WindowLayer.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Windows and desktops set by the test; every operation is recorded as a line such as
// "activate 3" or "desktop 8". Changes the test makes, and desktop switches the simulated
// window manager carries out, reach the observers at once.
class SimulatedWindowLayer final : public WindowLayer {
public:
    std::optional<DesktopWindow> activeWindow() override;
    std::vector<DesktopWindow> windows() override { return windows_; }
    std::optional<WindowDetails> details(std::uint32_t windowId) override;
    bool activate(std::uint32_t windowId) override;
    bool close(std::uint32_t windowId) override { return record("close", windowId); }
    bool minimize(std::uint32_t windowId) override { return record("minimize", windowId); }
    bool toggleMaximized(std::uint32_t windowId) override { return record("toggleMaximized", windowId); }
    bool showingDesktop() override { return showingDesktop_; }
    bool setShowingDesktop(bool showing) override;
    std::string showingDesktopUnavailable() override { return showingDesktopUnavailable_; }
    DesktopList desktops() override { return desktops_; }
    // Refused without desktops; carried out when the index exists and switches are followed.
    bool switchToDesktop(std::uint32_t index) override;
    std::unique_ptr<Observation> observe(std::function<void(WindowLayerChange)> observer) override {
        return observers_.observe(std::move(observer));
    }

    // Bottom to top; the active window is the one set with setActive (none by default).
    void setWindows(std::vector<DesktopWindow> windows);
    void setActive(std::optional<std::uint32_t> windowId);
    // `count` desktops with the current one at `current`.
    void setDesktops(std::uint32_t count, std::optional<std::uint32_t> current, std::vector<std::string> names = {});
    void setCurrentDesktop(std::optional<std::uint32_t> current);
    // When off, desktop requests are recorded and accepted but nothing switches.
    void setFollowsDesktopRequests(bool follows) { followsDesktopRequests_ = follows; }
    // The details of a listed window (none are known by default).
    void setDetails(std::uint32_t windowId, WindowDetails details) { details_[windowId] = details; }
    // Why the desktop cannot be shown (as without a window manager); empty by default.
    void setShowingDesktopUnavailable(std::string reason) { showingDesktopUnavailable_ = std::move(reason); }
    const std::vector<std::string>& operations() const { return operations_; }
    void clearOperations() { operations_.clear(); }

private:
    bool record(const std::string& operation, std::uint32_t windowId);

    std::vector<DesktopWindow> windows_;
    std::optional<std::uint32_t> active_;
    std::map<std::uint32_t, WindowDetails> details_;
    bool showingDesktop_ = false;
    std::string showingDesktopUnavailable_;
    DesktopList desktops_;
    bool followsDesktopRequests_ = true;
    std::vector<std::string> operations_;
    ObserverList<WindowLayerChange> observers_;
};

}  // namespace corvane
