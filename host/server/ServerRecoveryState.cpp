/*
 * Picks the wait before the next listener retry: each fast delay in turn, then the slow one.
 */
#include "host/server/ServerRecoveryState.h"

namespace corvane {

ServerRecoveryState::Delay ServerRecoveryState::RetryPlan::delay() const {
    return std::visit([](const auto& plan) { return plan.delay; }, value);
}

ServerRecoveryState::RetryPlan ServerRecoveryState::nextRetryPlan() {
    const int maxAttempts = static_cast<int>(fastRetryDelays.size());
    if (fastAttempts < maxAttempts) {
        // The index counts from 0, the reported attempt from 1: with three delays, fastAttempts 0
        // gives attempt 1 of 3.
        const int attempt = fastAttempts++;
        return {RetryPlan::Fast{fastRetryDelays[static_cast<std::size_t>(attempt)], attempt + 1, maxAttempts}};
    }
    return {RetryPlan::Slow{slowRetryDelay}};
}

}  // namespace corvane
