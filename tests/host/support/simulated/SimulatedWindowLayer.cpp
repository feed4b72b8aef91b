/*
 * Models a desktop's windows and workspaces in memory. Requests from the code under test are
 * logged as text and may change the state through the same setters the test uses, which notify
 * observers after the new state is stored.
 */
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <algorithm>

namespace corvane {

std::optional<DesktopWindow> SimulatedWindowLayer::activeWindow() {
    if (!active_) return std::nullopt;
    // active_ may name a window that setWindows has since dropped; that counts as no active
    // window.
    const auto found = std::ranges::find(windows_, *active_, &DesktopWindow::id);
    if (found == windows_.end()) return std::nullopt;
    return *found;
}

std::optional<WindowDetails> SimulatedWindowLayer::details(std::uint32_t windowId) {
    const auto found = details_.find(windowId);
    // Details set for a window count only while it is in the list.
    if (found == details_.end() || std::ranges::find(windows_, windowId, &DesktopWindow::id) == windows_.end())
        return std::nullopt;
    return found->second;
}

bool SimulatedWindowLayer::activate(std::uint32_t windowId) {
    // An unknown window is still logged, but the active window stays unchanged.
    if (!record("activate", windowId)) return false;
    setActive(windowId);
    return true;
}

bool SimulatedWindowLayer::setShowingDesktop(bool showing) {
    showingDesktop_ = showing;
    operations_.push_back(showing ? "showDesktop on" : "showDesktop off");
    return true;
}

bool SimulatedWindowLayer::switchToDesktop(std::uint32_t index) {
    operations_.push_back("desktop " + std::to_string(index));
    if (desktops_.count == 0) return false;
    // With 4 desktops, index 2 becomes current, while index 4 changes nothing yet still returns
    // true.
    if (followsDesktopRequests_ && index < desktops_.count) setCurrentDesktop(index);
    return true;
}

void SimulatedWindowLayer::setWindows(std::vector<DesktopWindow> windows) {
    windows_ = std::move(windows);
    observers_.notify(WindowLayerChange::windowList);
}

void SimulatedWindowLayer::setActive(std::optional<std::uint32_t> windowId) {
    // Setting the same window again notifies nobody.
    if (active_ == windowId) return;
    active_ = windowId;
    observers_.notify(WindowLayerChange::activeWindow);
}

void SimulatedWindowLayer::setDesktops(std::uint32_t count, std::optional<std::uint32_t> current,
                                       std::vector<std::string> names) {
    // Compared before desktops_ is overwritten, as the old value is lost afterwards.
    const bool currentChanged = desktops_.current != current;
    desktops_ = DesktopList{count, current, std::move(names)};
    observers_.notify(WindowLayerChange::desktopList);
    if (currentChanged) observers_.notify(WindowLayerChange::currentDesktop);
}

void SimulatedWindowLayer::setCurrentDesktop(std::optional<std::uint32_t> current) {
    if (desktops_.current == current) return;
    desktops_.current = current;
    observers_.notify(WindowLayerChange::currentDesktop);
}

// Logs an entry such as "activate 7", then tells whether that window exists.
bool SimulatedWindowLayer::record(const std::string& operation, std::uint32_t windowId) {
    operations_.push_back(operation + " " + std::to_string(windowId));
    return std::ranges::find(windows_, windowId, &DesktopWindow::id) != windows_.end();
}

}  // namespace corvane
