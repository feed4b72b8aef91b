#pragma once

#include "host/platform/time/Clock.h"

namespace corvane {

// The real clocks; scheduled calls run from single-shot Qt timers on the calling thread's
// event loop.
class SystemClock final : public Clock {
public:
    MonotonicTime monotonicNow() const override;
    WallTime wallNow() const override;
    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, std::function<void()> call) override;
};

}  // namespace corvane
