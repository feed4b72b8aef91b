/*
 * Looks up installed entries by exact id and returns a copy, or nothing for an unknown id.
 */
#include "tests/host/support/simulated/SimulatedDesktopApplications.h"

namespace corvane {

std::optional<DesktopEntry> SimulatedDesktopApplications::application(std::string_view desktopId) {
    const auto found = entries_.find(desktopId);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

}  // namespace corvane
