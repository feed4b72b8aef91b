/*
 * Reads the standard clocks and runs delayed calls through Qt timers. A scheduled call is a handle
 * that owns its timer, so destroying the handle before the timeout cancels the call.
 */
#include "host/platform/time/SystemClock.h"

#include <QtCore/QTimer>

namespace corvane {

namespace {

class TimerCall final : public ScheduledCall {
public:
    TimerCall(std::chrono::milliseconds delay, std::function<void()> call) : call_(std::move(call)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The call may destroy this handle; run it from a local copy.
            auto call = std::move(call_);
            call();
        });
        // A negative delay counts as zero; even then the call waits for the event loop and does
        // not run inside schedule().
        timer_.start(std::max(delay, std::chrono::milliseconds{0}));
    }

private:
    QTimer timer_;
    std::function<void()> call_;
};

}  // namespace

Clock::MonotonicTime SystemClock::monotonicNow() const { return std::chrono::steady_clock::now(); }

Clock::WallTime SystemClock::wallNow() const { return std::chrono::system_clock::now(); }

std::unique_ptr<ScheduledCall> SystemClock::schedule(std::chrono::milliseconds delay, std::function<void()> call) {
    return std::make_unique<TimerCall>(delay, std::move(call));
}

}  // namespace corvane
