// Screenshots of another program's windows on the test X server.

#include "host/external/ScreenCaptureService.h"
#include "host/platform/windows/X11WindowGrabber.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/WindowManagerCatchUp.h"
#include "tests/host/support/WindowProbe.h"

#include <gtest/gtest.h>
#include <QtGui/QImage>

namespace corvane {
namespace {

using host_test::run;

class ScreenCaptureDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, though the fixture's members have
        // already been constructed by then.
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
            GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    }

    bool makeActive(std::uint32_t window) {
        return host_test::activateSettled(windows, window, host_test::desktopWaitBound);
    }

    static QImage decoded(const Screenshot& screenshot) {
        return QImage::fromData(reinterpret_cast<const uchar*>(screenshot.data.data()),
                                static_cast<int>(screenshot.data.size()), "JPEG");
    }

    // The service is constructed from the layer and the grabber, so both are declared before it
    // and, as members are destroyed in reverse order, outlive it.
    X11WindowLayer windows;
    X11WindowGrabber grabber;
    ScreenCaptureService service{windows, grabber};
};

// JPEG is lossy, so a colour matches when each channel is less than 24 levels off: 232 passes for
// 255, 231 does not.
bool nearly(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) < 24 && std::abs(actual.green() - expected.green()) < 24 &&
           std::abs(actual.blue() - expected.blue()) < 24;
}

TEST_F(ScreenCaptureDesktopTest, TheFrontApplicationsLargestStandardWindowIsCaptured) {
    // The front application's windows: the largest standard one is red. Its dialog and its
    // minimized window are larger, and so is the window of another application.
    host_test::WindowProbe front;
    host_test::WindowProbe other;
    ASSERT_TRUE(front.start() && other.start());
    ASSERT_TRUE(other.window("other", 900, 600, "#ff00ff", 960, 420));
    // At 256,000 pixels this beats side's 76,800 but loses to the dialog's 350,000, the minimized
    // window's 480,000 and the other application's 540,000, so a choice by area alone would fail
    // the test.
    const auto main = front.window("main", 640, 400, "#ff0000", 40, 40);
    const auto side = front.window("side", 320, 240, "#00ff00", 760, 40);
    ASSERT_TRUE(main && side);
    ASSERT_TRUE(front.window("dialog", 700, 500, "#0000ff", 40, 520, "dialog"));
    ASSERT_TRUE(front.window("minimized", 800, 600, "#ffff00", 960, 420, "minimized"));
    // The smaller window is made active, so a capture of simply the active window would come out
    // green and 320 x 240.
    ASSERT_TRUE(makeActive(*side));

    const auto screenshot = run(service.captureActiveWindow(1536, 0.9));
    ASSERT_TRUE(screenshot) << screenshot.error().describe();
    EXPECT_EQ(screenshot->mediaType, "image/jpeg");
    const QImage image = decoded(*screenshot);
    ASSERT_EQ(image.size(), QSize(640, 400));
    // Two points near opposite corners and the centre show that the picture holds the whole
    // window, without a shift.
    for (const QPoint point : {QPoint(4, 4), QPoint(320, 200), QPoint(635, 395)})
        EXPECT_TRUE(nearly(image.pixelColor(point), Qt::red))
            << point.x() << "," << point.y() << ": " << image.pixelColor(point).name().toStdString();

    // Scaled to the longest side asked for.
    const auto scaled = run(service.captureActiveWindow(320, 0.8));
    // 320 / 640 halves both sides, so 400 rows become 200.
    ASSERT_TRUE(scaled);
    EXPECT_EQ(decoded(*scaled).size(), QSize(320, 200));
}

TEST_F(ScreenCaptureDesktopTest, AFrontApplicationWithoutAStandardWindowHasNothingToCapture) {
    host_test::WindowProbe front;
    ASSERT_TRUE(front.start());
    const auto dialog = front.window("dialog", 400, 300, "#0000ff", 100, 100, "dialog");
    ASSERT_TRUE(dialog);
    // The dialog is the active window, yet it does not count as a standard one, and its
    // application has no other window to fall back on.
    ASSERT_TRUE(makeActive(*dialog));
    EXPECT_EQ(run(service.captureActiveWindow(1536, 0.8)), std::unexpected(ScreenCaptureError::noActiveWindow()));
}

}  // namespace
}  // namespace corvane
