// Window pixels from the test X server, for windows wholly and partly on the screen.

#include "host/platform/windows/X11WindowGrabber.h"
#include "tests/host/support/WindowProbe.h"

#include <gtest/gtest.h>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace corvane {
namespace {

// Allows for small rounding in the colours: a channel of 51 (0x33) accepts 44 to 58. Alpha gets no
// such margin and must be fully opaque.
bool nearly(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) < 8 && std::abs(actual.green() - expected.green()) < 8 &&
           std::abs(actual.blue() - expected.blue()) < 8 && actual.alpha() == 255;
}

TEST(X11WindowGrabberDesktopTest, ReadsWindowsWhollyAndPartlyOnTheScreen) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::WindowProbe probe;
    ASSERT_TRUE(probe.start());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto inside = probe.window("inside", 320, 200, "#336699", 40, 40);
    // Leaves half of the 320 pixels beyond the right edge: on a screen 1920 wide the window spans
    // 1760 to 2080.
    const auto across = probe.window("across", 320, 200, "#996633", screen.width() - 160, 300);
    ASSERT_TRUE(inside && across);

    X11WindowGrabber grabber;
    ASSERT_TRUE(grabber.display());
    for (const auto& [window, colour] :
         {std::pair{*inside, QColor("#336699")}, std::pair{*across, QColor("#996633")}}) {
        const auto grabbed = grabber.grab(window);
        ASSERT_TRUE(grabbed) << grabbed.error();
        // The window cut off by the screen edge must also come back at its full size.
        EXPECT_EQ(grabbed->image.size(), QSize(320, 200));
        EXPECT_EQ(grabbed->devicePixelRatio, 1.0);
        EXPECT_TRUE(nearly(grabbed->image.pixelColor(10, 10), colour))
            << grabbed->image.pixelColor(10, 10).name(QColor::HexArgb).toStdString();
        // Column 150 is still within the 160 visible columns of the second window, so both sample
        // points lie on the screen for both windows.
        EXPECT_TRUE(nearly(grabbed->image.pixelColor(150, 190), colour));
    }
    // Grabbing again reuses what the first grab set up.
    const auto again = grabber.grab(*inside);
    ASSERT_TRUE(again);
    // Column 300 was not sampled in the loop, so this checks the right part of the inner window as
    // well.
    EXPECT_TRUE(nearly(again->image.pixelColor(300, 100), QColor("#336699")));

    // An id that should belong to no window gives an error result.
    EXPECT_FALSE(grabber.grab(0x7ffffff));
}

}  // namespace
}  // namespace corvane
