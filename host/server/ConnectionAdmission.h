#pragma once

#include "host/platform/time/Clock.h"

#include <QtCore/QString>

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>

namespace corvane {

// Whether a new connection may come in, decided before anything is read from it. Every limit
// is counted per source: an IPv4 address, or the /64 network of an IPv6 address (one machine
// holds a whole /64), so that no source can keep another from pairing.
//
// - At most 20 connections of one source are accepted in any 60 s on the monotonic clock;
//   refused connections do not count. A source that connects and closes as fast as it can uses
//   up its own window only.
// - At most 3 unauthenticated connections from one source at once. Phones that have paired do
//   not count against it, so several phones behind one address still connect.
// - At most 10 connections at once, and only paired phones make that limit final: when every
//   place is taken, a source that holds at least two more unauthenticated places than the
//   newcomer's gives up its oldest one (`admittedInPlaceOfAnother`). So one more source can
//   always start pairing while any source holds more than one unauthenticated place.
class ConnectionAdmission {
public:
    static constexpr std::size_t maxConcurrentConnections = 10;
    static constexpr std::size_t maxUnauthenticatedPerAddress = 3;
    static constexpr std::size_t maxConnectionsPerMinute = 20;
    static constexpr std::chrono::seconds rateWindow{60};
    // The sources whose windows are kept; beyond it a new source is refused until a window ends.
    static constexpr std::size_t maxTrackedSources = 4096;

    enum class Decision { admitted, admittedInPlaceOfAnother, tooManyConnections, tooManyFromAddress, rateLimited };

    // The open connections as the newcomer finds them.
    struct Occupancy {
        std::size_t open = 0;
        std::size_t authenticated = 0;
        // Unauthenticated connections of the newcomer's source.
        std::size_t unauthenticatedFromSource = 0;
        // The most unauthenticated connections any one source holds.
        std::size_t mostUnauthenticatedFromOneSource = 0;
    };

    explicit ConnectionAdmission(const Clock& clock) : clock_(clock) {}

    // Records the connection when it is admitted. With `admittedInPlaceOfAnother` the caller
    // closes the oldest unauthenticated connection of the source that holds the most.
    Decision admit(const QString& source, const Occupancy& occupancy);
    void clear() { recentConnections_.clear(); }

private:
    void forgetEndedWindows(Clock::MonotonicTime now);

    const Clock& clock_;
    std::map<QString, std::deque<Clock::MonotonicTime>> recentConnections_;
};

}  // namespace corvane
