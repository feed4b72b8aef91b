#pragma once

#include "host/platform/time/Clock.h"
#include "host/platform/windows/AutomationChecker.h"

#include <chrono>

namespace corvane {

// A fixed answer for tests, counting the checks; with a clock, each answer comes after
// `delay` on it.
class SimulatedAutomationChecker final : public AutomationChecker {
public:
    SimulatedAutomationChecker() = default;
    SimulatedAutomationChecker(Clock& clock, std::chrono::milliseconds delay) : clock_(&clock), delay_(delay) {}

    bool answer = true;
    int checks = 0;

    QCoro::Task<bool> checkSystemEventsPermission() override {
        ++checks;
        if (clock_) co_await clock_->sleep(delay_);
        co_return answer;
    }

private:
    Clock* clock_ = nullptr;
    std::chrono::milliseconds delay_{0};
};

}  // namespace corvane
