/*
 * Judges a newcomer first by the occupancy its caller counted, then by the acceptance times kept
 * here for its source. The time is recorded as the last step, so a refusal at either stage uses up
 * nothing of the source's window.
 */
#include "host/server/ConnectionAdmission.h"

namespace corvane {

ConnectionAdmission::Decision ConnectionAdmission::admit(const QString& source, const Occupancy& occupancy) {
    bool inPlaceOfAnother = false;
    if (occupancy.open >= maxConcurrentConnections) {
        // Only paired phones hold places for good; otherwise a source holding more than its
        // share makes room.
        if (occupancy.authenticated >= maxConcurrentConnections ||
            occupancy.mostUnauthenticatedFromOneSource < occupancy.unauthenticatedFromSource + 2)
            return Decision::tooManyConnections;
        // If the newcomer's source holds 1 place, another must hold at least 3; when that one
        // gives a place up, 2 stand against 2 and neither can displace the other in turn.
        inPlaceOfAnother = true;
    }
    if (occupancy.unauthenticatedFromSource >= maxUnauthenticatedPerAddress) return Decision::tooManyFromAddress;
    const auto now = clock_.monotonicNow();
    // Runs before the lookup, so that ended windows neither count against a source nor take up one
    // of the tracked places.
    forgetEndedWindows(now);
    auto window = recentConnections_.find(source);
    if (window == recentConnections_.end()) {
        if (recentConnections_.size() >= maxTrackedSources) return Decision::rateLimited;
        window = recentConnections_.emplace(source, std::deque<Clock::MonotonicTime>{}).first;
    }
    if (window->second.size() >= maxConnectionsPerMinute) return Decision::rateLimited;
    window->second.push_back(now);
    return inPlaceOfAnother ? Decision::admittedInPlaceOfAnother : Decision::admitted;
}

// A connection accepted exactly `rateWindow` ago still counts.
void ConnectionAdmission::forgetEndedWindows(Clock::MonotonicTime now) {
    for (auto window = recentConnections_.begin(); window != recentConnections_.end();) {
        auto& times = window->second;
        while (!times.empty() && times.front() < now - rateWindow) times.pop_front();
        window = times.empty() ? recentConnections_.erase(window) : std::next(window);
    }
}

}  // namespace corvane
