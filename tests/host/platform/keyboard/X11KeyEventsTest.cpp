#include "host/platform/keyboard/X11KeyEvents.h"

#include <gtest/gtest.h>
#include <QtCore/QtGlobal>

namespace corvane {
namespace {

// Without an X display the keyboard says why, in the words a user can act on.
TEST(X11KeyEventsTest, WithoutADisplayTheReasonNamesIt) {
    const QByteArray display = qgetenv("DISPLAY");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    qunsetenv("DISPLAY");
    {
        const X11KeyEvents keys;
        EXPECT_FALSE(keys.isTrusted());
        EXPECT_EQ(keys.unavailableReason(),
                  "Corvane Host cannot send keyboard events: there is no X display (DISPLAY is not set). Start it "
                  "from a desktop session.");
    }
    qputenv("DISPLAY", ":9876");
    {
        const X11KeyEvents keys;
        EXPECT_FALSE(keys.isTrusted());
        EXPECT_EQ(keys.unavailableReason(),
                  "Corvane Host cannot send keyboard events: the X display named by DISPLAY cannot be opened.");
    }
    if (hadDisplay) qputenv("DISPLAY", display);
    else qunsetenv("DISPLAY");
}

TEST(X11KeyEventsTest, OnTheTestDisplayThereIsNoReason) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    const X11KeyEvents keys;
    EXPECT_TRUE(keys.isTrusted());
    EXPECT_EQ(keys.unavailableReason(), "");
    // The health check names the route.
    EXPECT_EQ(keys.route(), "X11/XTest");
}

}  // namespace
}  // namespace corvane
