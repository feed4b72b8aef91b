#pragma once

#include "host/platform/Clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <string>

namespace corvane {

// Whether the host may drive the desktop's windows and workspaces, as its automation services
// do. Answers within a few seconds; no answer in time counts as no.
class AutomationChecker {
public:
    virtual ~AutomationChecker() = default;
    virtual QCoro::Task<bool> checkSystemEventsPermission() = 0;
    // The way the windows are reached, as the health check names it; empty where it needs no
    // name.
    virtual std::string route() const { return {}; }
    // Why the windows cannot be reached, in the user's words; empty for the general sentence.
    virtual std::string missingRoute() const { return {}; }
};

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
