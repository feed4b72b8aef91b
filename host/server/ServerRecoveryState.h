#pragma once

#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

namespace corvane {

// The bookkeeping of listener recovery: which listener is current (its generation) and how
// many fast retries have been planned since the last reset. Three fast retries, then a slow
// one, after which the fast ones come again.
struct ServerRecoveryState {
    using Delay = std::chrono::milliseconds;

    struct RetryPlan {
        struct Fast {
            Delay delay{};
            int attempt = 0;      // from 1
            int maxAttempts = 0;  // the number of fast delays
            bool operator==(const Fast&) const = default;
        };
        struct Slow {
            Delay delay{};
            bool operator==(const Slow&) const = default;
        };

        std::variant<Fast, Slow> value;

        Delay delay() const;
        bool isSlow() const { return std::holds_alternative<Slow>(value); }
        bool operator==(const RetryPlan&) const = default;
    };

    ServerRecoveryState(std::vector<Delay> fastRetryDelays, Delay slowRetryDelay)
        : fastRetryDelays(std::move(fastRetryDelays)), slowRetryDelay(slowRetryDelay) {}

    std::uint64_t listenerGeneration = 0;
    int fastAttempts = 0;
    std::vector<Delay> fastRetryDelays;
    Delay slowRetryDelay;

    // Begins a new listener's generation and returns its number.
    std::uint64_t beginListener() { return ++listenerGeneration; }
    // Gives the current listener up: its late events no longer count.
    void invalidateListener() { ++listenerGeneration; }
    bool isCurrentListener(std::uint64_t generation) const { return generation == listenerGeneration; }
    void resetAttempts() { fastAttempts = 0; }
    // The next fast retry while some are left (counting it), else the slow one.
    RetryPlan nextRetryPlan();
};

}  // namespace corvane
