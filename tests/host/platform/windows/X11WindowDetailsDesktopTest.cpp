// Window details from the test X server: the process, size and standing of windows of
// another program.

#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/WindowProbe.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(X11WindowDetailsDesktopTest, ProcessSizeTypeAndStandingOfAnotherProgramsWindows) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::WindowProbe probe;
    ASSERT_TRUE(probe.start());
    // The probe is a separate program, so the values read below come from the X server and not
    // from this process's own windows. The last argument, where given, picks the kind of window.
    const auto main = probe.window("main", 640, 400, "#ff0000", 40, 40);
    const auto dialog = probe.window("dialog", 300, 200, "#0000ff", 40, 500, "dialog");
    const auto utility = probe.window("utility", 200, 100, "#00ff00", 400, 500, "utility");
    const auto minimized = probe.window("minimized", 500, 300, "#ffff00", 700, 500, "minimized");
    ASSERT_TRUE(main && dialog && utility && minimized);

    X11WindowLayer windows;
    // One process owns all four windows, so the same id is expected for each.
    const std::int64_t process = probe.processId();
    // Comparing the whole struct also catches a wrong value in a field the test does not name.
    EXPECT_EQ(windows.details(*main), (WindowDetails{process, 640, 400, true, true, false}));
    EXPECT_TRUE(windows.details(*main)->isStandard());
    EXPECT_EQ(windows.details(*dialog), (WindowDetails{process, 300, 200, true, false, false}));
    EXPECT_EQ(windows.details(*utility), (WindowDetails{process, 200, 100, true, false, false}));
    // The window manager marks a minimized window hidden once it has managed it.
    EXPECT_TRUE(host_test::waitUntil(
        [&] {
            // Fetched once, so the presence check and the flag refer to the same answer.
            const auto details = windows.details(*minimized);
            return details && details->hidden;
        },
        host_test::desktopWaitBound));
    // Compared only after the wait, when the state has settled. Against the main window the first
    // and last flags are swapped, and the size is still the 500 by 300 it was opened with.
    EXPECT_EQ(windows.details(*minimized), (WindowDetails{process, 500, 300, false, true, true}));

    EXPECT_EQ(windows.details(0x7ffffff), std::nullopt);
}

}  // namespace
}  // namespace corvane
