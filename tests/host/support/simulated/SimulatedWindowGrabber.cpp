/*
 * Serves window pixels from a map the test fills, failing with a text when there is no display or
 * no entry.
 */
#include "tests/host/support/simulated/SimulatedWindowGrabber.h"

namespace corvane {

std::expected<void, std::string> SimulatedWindowGrabber::display() const {
    if (!display_) return std::unexpected("No display");
    return {};
}

std::expected<GrabbedWindow, std::string> SimulatedWindowGrabber::grab(std::uint32_t windowId) {
    if (!display_) return std::unexpected("No display");
    // Recorded before the lookup, so a grab of a window without pixels counts, while one without a
    // display does not.
    grabs_.push_back(windowId);
    const auto found = pixels_.find(windowId);
    if (found == pixels_.end()) return std::unexpected("The window's pixels could not be read");
    return found->second;
}

}  // namespace corvane
