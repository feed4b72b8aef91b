#include "tests/host/support/simulated/SimulatedClock.h"

namespace corvane {

class SimulatedClock::Call final : public ScheduledCall {
public:
    Call(std::weak_ptr<CallTable> table, Key key) : table_(std::move(table)), key_(key) {}
    ~Call() override {
        if (auto table = table_.lock()) table->erase(key_);
    }

private:
    std::weak_ptr<CallTable> table_;
    Key key_;
};

// A fixed, arbitrary starting point keeps test output stable: 2026-01-01T00:00:00Z.
SimulatedClock::SimulatedClock()
    : monotonic_(std::chrono::hours{1'000'000}), wall_(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}) {}

SimulatedClock::~SimulatedClock() = default;

std::unique_ptr<ScheduledCall> SimulatedClock::schedule(std::chrono::milliseconds delay, std::function<void()> call) {
    Key key{monotonic_ + std::max(delay, std::chrono::milliseconds{0}), nextSequence_++};
    calls_->emplace(key, std::move(call));
    return std::make_unique<Call>(calls_, key);
}

void SimulatedClock::advance(std::chrono::milliseconds span) {
    const MonotonicTime end = monotonic_ + span;
    while (!calls_->empty() && calls_->begin()->first.due <= end) {
        auto due = calls_->begin();
        const auto step = due->first.due - monotonic_;
        monotonic_ = due->first.due;
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(step);
        auto call = std::move(due->second);
        calls_->erase(due);
        call();
    }
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(end - monotonic_);
    monotonic_ = end;
}

}  // namespace corvane
