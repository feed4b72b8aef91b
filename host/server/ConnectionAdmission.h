#pragma once

#include "host/platform/time/Clock.h"

#include <chrono>
#include <cstddef>
#include <deque>

namespace corvane {

// Whether a new connection may come in, decided before anything is read from it: at most 10
// open at once, at most 3 of them unauthenticated from one address, and at most 20 accepted in
// any 60 s on the monotonic clock. Refused connections do not count.
//
// The share of one address keeps a single machine that opens connections and never answers the
// challenge from holding every place a new phone needs to pair; phones that have paired do not
// count against it, so several phones behind one address still connect.
class ConnectionAdmission {
public:
    static constexpr std::size_t maxConcurrentConnections = 10;
    static constexpr std::size_t maxUnauthenticatedPerAddress = 3;
    static constexpr std::size_t maxConnectionsPerMinute = 20;
    static constexpr std::chrono::seconds rateWindow{60};

    enum class Decision { admitted, tooManyConnections, tooManyFromAddress, rateLimited };

    explicit ConnectionAdmission(const Clock& clock) : clock_(clock) {}

    // Records the connection when it is admitted.
    Decision admit(std::size_t openConnections, std::size_t unauthenticatedFromAddress);
    void clear() { recentConnections_.clear(); }

private:
    const Clock& clock_;
    std::deque<Clock::MonotonicTime> recentConnections_;
};

}  // namespace corvane
