#pragma once

#include "host/platform/windows/AutomationChecker.h"

#include <chrono>

namespace corvane {

class Clock;

// On X11: the window manager announces (EWMH) the window and desktop control that the
// automation services use: the active window, the window list, closing windows, window
// states and the desktops. An X server that does not answer within the time limit, or no X
// display at all, counts as no. The main thread is never blocked: replies are polled.
class EwmhAutomationChecker final : public AutomationChecker {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{3000};

    explicit EwmhAutomationChecker(Clock& clock, std::chrono::milliseconds timeLimit = defaultTimeLimit)
        : clock_(clock), timeLimit_(timeLimit) {}

    QCoro::Task<bool> checkSystemEventsPermission() override;
    std::string route() const override { return "EWMH window manager (X11)"; }

private:
    Clock& clock_;
    std::chrono::milliseconds timeLimit_;
};

}  // namespace corvane
