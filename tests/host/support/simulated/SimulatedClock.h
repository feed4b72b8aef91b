#pragma once

#include "host/platform/time/Clock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace corvane {

// A clock that moves only when a test advances it. Scheduled calls run inside advance(), in
// the order of their due times (scheduling order for equal times), each seeing the clock at
// its own due time; calls scheduled while advancing run too when they fall due in the span.
// Its times may be read from any thread, as the real clock's; it is advanced and scheduled on
// from the test's thread only.
class SimulatedClock final : public Clock {
public:
    SimulatedClock();
    ~SimulatedClock() override;

    MonotonicTime monotonicNow() const override { return monotonic_.load(); }
    WallTime wallNow() const override { return wall_.load(); }
    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, std::function<void()> call) override;

    // Moves both clocks forward by `span`, running the calls that fall due.
    void advance(std::chrono::milliseconds span);
    // Sets the wall clock alone (the monotonic clock never goes back).
    void setWallNow(WallTime now) { wall_ = now; }
    // Calls scheduled and not yet run or cancelled.
    std::size_t pendingCalls() const { return calls_->size(); }

private:
    struct Key {
        MonotonicTime due;
        std::uint64_t sequence;
        auto operator<=>(const Key&) const = default;
    };
    using CallTable = std::map<Key, std::function<void()>>;
    class Call;

    std::atomic<MonotonicTime> monotonic_;
    std::atomic<WallTime> wall_;
    std::uint64_t nextSequence_ = 0;
    // Shared with the handles, which erase their entry when destroyed, even after the clock.
    std::shared_ptr<CallTable> calls_ = std::make_shared<CallTable>();
};

}  // namespace corvane
