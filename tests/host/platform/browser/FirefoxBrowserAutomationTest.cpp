/*
 * Checks that Firefox's tabs are neither listed nor switched, and that the reason is logged once,
 * when a Firefox window is there to explain.
 */
#include "host/platform/browser/FirefoxBrowserAutomation.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::run;

TEST(FirefoxBrowserAutomationTest, ListsNothingSwitchesNothingAndSaysWhyOnceWhileFirefoxIsOpen) {
    host_test::LogCapture log;
    SimulatedWindowLayer windows;
    FirefoxBrowserAutomation firefox(windows);
    const BrowserScriptResult notRunning{BrowserScriptResult::notRunning, std::nullopt};

    // With no window open the list is empty too, but nothing is logged.
    EXPECT_EQ(run(firefox.listTabs()), BrowserScriptResult{});
    EXPECT_TRUE(log.messages(QStringLiteral("BrowserTabService")).empty());

    windows.setWindows({{1, "", "Navigator", "firefox-esr", "Start Page"}});
    EXPECT_EQ(run(firefox.listTabs()), BrowserScriptResult{});
    EXPECT_EQ(run(firefox.activateTab(1, 1)), notRunning);
    EXPECT_EQ(run(firefox.activateMatchingTab("a.test", URLMatchMode::contains)), notRunning);
    // Three calls were made while Firefox was open and one line is expected, so the reason is not
    // repeated for later calls or for other kinds of call.
    const auto lines = log.messages(QStringLiteral("BrowserTabService"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Firefox is open, but its tabs cannot be listed or switched")));
}

}  // namespace
}  // namespace corvane
