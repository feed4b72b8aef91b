#pragma once

#include "host/platform/time/Clock.h"

#include <QtCore/QUuid>

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>

namespace corvane {

// The two limits on answering the pairing-code challenge, on the monotonic clock: at most 10
// attempts in any 60 s across all connections, and a connection with 5 failures is locked out
// until 300 s after its last one.
class AuthenticationLimits {
public:
    static constexpr int maxAuthAttempts = 5;
    static constexpr std::chrono::seconds lockoutDuration{300};
    static constexpr std::size_t maxGlobalAuthAttemptsPerMinute = 10;
    static constexpr std::chrono::seconds globalWindow{60};

    explicit AuthenticationLimits(const Clock& clock) : clock_(clock) {}

    // Forgets the attempts older than the window, then tells whether 10 remain.
    bool isGlobalAuthRateLimited();
    void recordGlobalAuthAttempt();

    bool isClientLockedOut(const QUuid& connection) const;
    // A success forgets the connection's failures; a failure counts one more.
    void recordAuthAttempt(const QUuid& connection, bool success);
    // The connection is gone.
    void forget(const QUuid& connection) { failures_.erase(connection); }
    // Removes the failure records whose last attempt is more than 300 s old, whatever their
    // count; returns how many.
    std::size_t cleanupExpiredLockouts();
    // The listener failed: every record goes.
    void clear();

private:
    struct Failures {
        int count = 0;
        Clock::MonotonicTime lastAttempt;
    };

    const Clock& clock_;
    std::map<QUuid, Failures> failures_;
    std::deque<Clock::MonotonicTime> globalAttempts_;
};

}  // namespace corvane
