/*
 * Asks the X11 automation checker whether windows and desktops can be controlled, once on the test
 * desktop and once with DISPLAY pointing at a display that should not exist. The answer is a
 * coroutine, run to its end on the event loop.
 */
#include "host/platform/time/SystemClock.h"
#include "host/platform/windows/EwmhAutomationChecker.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(EwmhAutomationCheckerTest, TheTestWindowManagerOffersWindowAndDesktopControl) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP")) GTEST_SKIP() << "needs the test display";
    SystemClock clock;
    EwmhAutomationChecker checker(clock);
    EXPECT_TRUE(host_test::run(checker.checkSystemEventsPermission()));
    // The health check names the route.
    EXPECT_EQ(checker.route(), "EWMH window manager (X11)");
}

TEST(EwmhAutomationCheckerTest, WithoutADisplayTheAnswerIsNo) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":999");
    SystemClock clock;
    EwmhAutomationChecker checker(clock, std::chrono::milliseconds{500});
    const bool answer = host_test::run(checker.checkSystemEventsPermission());
    // Put back before the expectation, because the variable belongs to the whole process and later
    // tests read it.
    qputenv("DISPLAY", display);
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace corvane
