/*
 * Keeps the times of all attempts in one queue and a failure count with its latest time for each
 * connection, and answers both limits by comparing these with the clock. Checking and recording
 * are separate calls: a check does not count as an attempt.
 */
#include "host/server/AuthenticationLimits.h"

#include <iterator>

namespace corvane {

bool AuthenticationLimits::isGlobalAuthRateLimited() {
    // Times are pushed in clock order, so trimming stops at the first one inside the window. One
    // exactly 60 s old still counts.
    const auto windowStart = clock_.monotonicNow() - globalWindow;
    while (!globalAttempts_.empty() && globalAttempts_.front() < windowStart) globalAttempts_.pop_front();
    return globalAttempts_.size() >= maxGlobalAuthAttemptsPerMinute;
}

void AuthenticationLimits::recordGlobalAuthAttempt() { globalAttempts_.push_back(clock_.monotonicNow()); }

bool AuthenticationLimits::isClientLockedOut(const QUuid& connection) const {
    const auto found = failures_.find(connection);
    return found != failures_.end() && found->second.count >= maxAuthAttempts &&
           clock_.monotonicNow() - found->second.lastAttempt < lockoutDuration;
}

void AuthenticationLimits::recordAuthAttempt(const QUuid& connection, bool success) {
    if (success) {
        failures_.erase(connection);
        return;
    }
    Failures& entry = failures_[connection];
    ++entry.count;
    entry.lastAttempt = clock_.monotonicNow();
}

std::size_t AuthenticationLimits::cleanupExpiredLockouts() {
    const auto now = clock_.monotonicNow();
    return std::erase_if(failures_,
                         [&](const auto& entry) { return now - entry.second.lastAttempt > lockoutDuration; });
}

void AuthenticationLimits::clear() {
    failures_.clear();
    globalAttempts_.clear();
}

}  // namespace corvane
