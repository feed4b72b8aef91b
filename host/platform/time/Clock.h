#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace corvane {

// A call scheduled on a Clock. Destroying it cancels the call if it has not run yet.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
};

// Time as the host's services see it: a monotonic clock for intervals (cooldowns, sessions,
// lockouts, retries, debouncing), the wall clock for stamps that are written or shown, and
// calls scheduled on the main thread after a delay. Services take a Clock so tests can drive
// time with SimulatedClock instead of sleeping. The times may be read from any thread (a
// discovery provider reads the wall time on its worker); calls are scheduled on the main
// thread only.
class Clock {
public:
    using MonotonicTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual MonotonicTime monotonicNow() const = 0;
    virtual WallTime wallNow() const = 0;

    // Runs `call` once `delay` has passed (a negative delay counts as none), on the thread
    // that owns the event loop, unless the returned handle is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay,
                                                                  std::function<void()> call) = 0;

    // `co_await clock.sleep(delay)` resumes the coroutine after `delay`. Destroying the
    // suspended coroutine cancels the wake-up.
    auto sleep(std::chrono::milliseconds delay) {
        struct Awaiter {
            Clock& clock;
            std::chrono::milliseconds delay;
            std::unique_ptr<ScheduledCall> wakeUp;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) {
                wakeUp = clock.schedule(delay, [waiting] { waiting.resume(); });
            }
            void await_resume() noexcept { wakeUp.reset(); }
        };
        return Awaiter{*this, delay, nullptr};
    }
};

}  // namespace corvane
