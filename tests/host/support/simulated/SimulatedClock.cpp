/*
 * Runs scheduled calls from a table ordered by due time, moving both clocks to each call's time
 * before running it. The handle returned for a call cancels it when destroyed, so the caller must
 * keep the handle until the call has run.
 */
#include "tests/host/support/simulated/SimulatedClock.h"

namespace corvane {

class SimulatedClock::Call final : public ScheduledCall {
public:
    Call(std::weak_ptr<CallTable> table, Key key) : table_(std::move(table)), key_(key) {}
    ~Call() override {
        // Harmless after the call has run: sequence numbers are not reused, so the key matches
        // nothing else.
        if (auto table = table_.lock()) table->erase(key_);
    }

private:
    std::weak_ptr<CallTable> table_;
    Key key_;
};

// A fixed, arbitrary starting point keeps test output stable: 2026-01-01T00:00:00Z.
SimulatedClock::SimulatedClock()
    : monotonic_(MonotonicTime(std::chrono::hours{1'000'000})),
      wall_(WallTime(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1})) {}

SimulatedClock::~SimulatedClock() = default;

std::unique_ptr<ScheduledCall> SimulatedClock::schedule(std::chrono::milliseconds delay, std::function<void()> call) {
    // A negative delay counts as zero, so no call is due in the past.
    Key key{monotonic_.load() + std::max(delay, std::chrono::milliseconds{0}), nextSequence_++};
    calls_->emplace(key, std::move(call));
    return std::make_unique<Call>(calls_, key);
}

void SimulatedClock::advance(std::chrono::milliseconds span) {
    const MonotonicTime end = monotonic_.load() + span;
    const auto moveTo = [this](MonotonicTime time) {
        // The wall clock moves first because its step is measured from the old monotonic time.
        wall_ =
            wall_.load() + std::chrono::duration_cast<std::chrono::system_clock::duration>(time - monotonic_.load());
        monotonic_ = time;
    };
    // Looks up the first entry afresh each round. In a 100 ms advance, a call due at 30 that
    // schedules another 50 ms ahead gets it run at 80.
    while (!calls_->empty() && calls_->begin()->first.due <= end) {
        auto due = calls_->begin();
        moveTo(due->first.due);
        auto call = std::move(due->second);
        // Removed before it runs, so the call may schedule others or destroy its own handle.
        calls_->erase(due);
        call();
    }
    moveTo(end);
}

}  // namespace corvane
