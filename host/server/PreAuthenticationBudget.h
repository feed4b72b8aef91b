#pragma once

#include "host/platform/time/Clock.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace corvane {

// What a connection may send while it is not authenticated: 40 messages and 64 KiB in each
// window of 60 s (the time a new connection has to authenticate). Answering the challenge takes
// a handful; a connection that sends more is not a phone pairing.
class PreAuthenticationBudget {
public:
    static constexpr std::size_t maxMessages = 40;
    static constexpr std::size_t maxBytes = 64 * 1024;
    static constexpr std::chrono::seconds window{60};

    // Counts one message; false once the window's budget is spent.
    bool spend(std::size_t bytes, Clock::MonotonicTime now);
    // Authenticating ends the window; a connection that loses its session starts a new one.
    void reset() { windowStart_.reset(); }

private:
    std::optional<Clock::MonotonicTime> windowStart_;
    std::size_t messages_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace corvane
