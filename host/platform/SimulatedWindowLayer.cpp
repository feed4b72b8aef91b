/*
 * Answers window queries from lists held in memory and logs the requested operations as text, so
 * that callers can be exercised without a window manager.
 */
#include "host/platform/SimulatedWindowLayer.h"

#include <algorithm>

namespace corvane {

std::optional<DesktopWindow> SimulatedWindowLayer::activeWindow() {
    if (!active_) return std::nullopt;
    const auto found = std::ranges::find(windows_, *active_, &DesktopWindow::id);
    if (found == windows_.end()) return std::nullopt;
    return *found;
}

bool SimulatedWindowLayer::activate(std::uint32_t windowId) {
    // A refused call is still logged, and the active window stays as it was when the id is not in
    // windows_.
    if (!record("activate", windowId)) return false;
    active_ = windowId;
    return true;
}

bool SimulatedWindowLayer::setShowingDesktop(bool showing) {
    showingDesktop_ = showing;
    operations_.push_back(showing ? "showDesktop on" : "showDesktop off");
    return true;
}

bool SimulatedWindowLayer::record(const std::string& operation, std::uint32_t windowId) {
    operations_.push_back(operation + " " + std::to_string(windowId));
    return std::ranges::find(windows_, windowId, &DesktopWindow::id) != windows_.end();
}

}  // namespace corvane
