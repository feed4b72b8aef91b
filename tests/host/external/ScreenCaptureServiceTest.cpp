/*
 * Checks how the capture service picks a window, sizes its picture and reports failures, with a
 * simulated window layer and grabber in place of a display. The fixture describes windows of two
 * processes and gives pixels to one window; a test alters that setup, calls capture() and looks at
 * the result, the grabbed window ids and the log. The service works on the fixture's own layer and
 * grabber, so changes made after its construction take effect. The size calculation and the error
 * texts are tested without the fixture.
 */
#include "host/external/ScreenCaptureService.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedWindowGrabber.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtGui/QImage>

namespace corvane {
namespace {

using host_test::run;

TEST(ScreenCapturePixelSizeTest, ScalesDownToTheLongestSideAndRounds) {
    struct Case {
        QSizeF points;
        double scale;
        double maxDimension;
        QSize pixels;
    };
    // The size in points times the scale gives the full pixel size, which shrinks only if its
    // longer side exceeds maxDimension: 1920 x 1080 takes the factor 1536 / 1920 = 0.8, so 1080
    // becomes 864. Both sides are at least 1, even for an empty window.
    const Case cases[] = {
        {{1000, 600}, 2, 1536, {1536, 922}},  // 2000 x 1200 at 0.768: 921.6 rounds up
        {{400, 300}, 2, 1536, {800, 600}},    // small enough: never enlarged
        {{1, 0.2}, 2, 1536, {2, 1}},          // 0.4 pixels is raised to 1
        {{1920, 1080}, 1, 1536, {1536, 864}},
        {{600, 1000}, 1.5, 1000, {600, 1000}},  // portrait: the height is the longest side
        {{768, 432}, 2, 1536, {1536, 864}},     // exactly the longest side
        {{0, 0}, 2, 1536, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.width() << "x" << c.points.height() << " @" << c.scale);
        EXPECT_EQ(ScreenCaptureService::capturePixelSize(c.points, c.scale, c.maxDimension), c.pixels);
    }
}

TEST(ScreenCaptureErrorTest, Descriptions) {
    EXPECT_EQ(ScreenCaptureError::captureFailed("no display").describe(), "Screen capture failed: no display");
    EXPECT_EQ(ScreenCaptureError::noActiveWindow().describe(), "No active window found to capture.");
}

// The front application (process 100) with windows of every standing, and a larger window
// of another application (process 200).
class ScreenCaptureServiceTest : public ::testing::Test {
protected:
    // The ids start at 1 and follow the order of the list given to setWindows. That list runs from
    // bottom to top: the tie between equal areas expects small, the last one, to win.
    enum : std::uint32_t { other = 1, editor, palette, minimized, small };

    ScreenCaptureServiceTest() {
        windows.setWindows({{other, "", "other", "Other", "Other window"},
                            {editor, "", "editor", "Editor", "Main"},
                            {palette, "", "editor", "Editor", "Palette"},
                            {minimized, "", "editor", "Editor", "Minimized"},
                            {small, "", "editor", "Editor", "Small"}});
        windows.setDetails(other, standard(200, 1600, 1000));
        windows.setDetails(editor, standard(100, 800, 600));
        // Its 900,000 pixels exceed the editor's 480,000, so it is normalType alone that keeps the
        // palette from being chosen.
        WindowDetails utility = standard(100, 1000, 900);
        utility.normalType = false;
        windows.setDetails(palette, utility);
        // At 1,200,000 pixels this is the largest window of process 100, ruled out because it is
        // unmapped and hidden.
        WindowDetails iconic = standard(100, 1200, 1000);
        iconic.mapped = false;
        iconic.hidden = true;
        windows.setDetails(minimized, iconic);
        windows.setDetails(small, standard(100, 300, 200));
        // The active window decides which process is in front, not which window is captured: small
        // has 60,000 pixels and loses to the editor.
        windows.setActive(small);
        // No other window has pixels, so choosing a wrong one fails the capture instead of
        // returning a plausible picture. Tests that expect another window must supply its pixels
        // first.
        grabber.setPixels(editor, {filled(800, 600, Qt::red), 1.0});
    }

    // The starting point for window details: a window is ruled out by clearing normalType or
    // mapped, or by setting hidden, on a copy of this.
    static WindowDetails standard(std::int64_t processId, std::uint32_t width, std::uint32_t height) {
        return {processId, width, height, true, true, false};
    }
    static QImage filled(int width, int height, QColor colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    static QImage decoded(const Screenshot& screenshot) {
        return QImage::fromData(reinterpret_cast<const uchar*>(screenshot.data.data()),
                                static_cast<int>(screenshot.data.size()), "JPEG");
    }

    // Runs the service's coroutine to its end and hands back the result. The default limit of 1536
    // is above the editor's 800 pixels, so by default its picture is not scaled.
    std::expected<Screenshot, ScreenCaptureError> capture(double maxDimension = 1536, double quality = 0.8) {
        return run(service.captureActiveWindow(maxDimension, quality));
    }

    SimulatedWindowLayer windows;
    SimulatedWindowGrabber grabber;
    ScreenCaptureService service{windows, grabber};
};

TEST_F(ScreenCaptureServiceTest, CapturesTheFrontApplicationsLargestStandardWindowAsJpeg) {
    host_test::LogCapture log;
    const auto screenshot = capture();
    ASSERT_TRUE(screenshot) << screenshot.error().describe();
    // The list must hold exactly this id, so grabbing several windows and choosing afterwards
    // would fail too.
    EXPECT_EQ(grabber.grabs(), std::vector<std::uint32_t>{editor});
    EXPECT_EQ(screenshot->mediaType, "image/jpeg");
    const QImage image = decoded(*screenshot);
    ASSERT_EQ(image.size(), QSize(800, 600));
    const QColor centre = image.pixelColor(400, 300);
    // Pure red does not survive JPEG exactly, hence bounds instead of equality.
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green(), 16);
    const auto lines = log.messages("ScreenCapture");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Capturing window: Main (PID 100)");
    // The byte count depends on the encoder, so the expected text takes it from the result itself.
    EXPECT_EQ(lines[1], QStringLiteral("Captured screenshot: %1 bytes (800x600 JPEG)").arg(screenshot->data.size()));
}

TEST_F(ScreenCaptureServiceTest, ScalesByTheScreensDevicePixelRatio) {
    // 1600 x 1200 device pixels at ratio 2 are 800 x 600 points.
    grabber.setPixels(editor, {filled(1600, 1200, Qt::blue), 2.0});
    // The limit applies to device pixels, not points: 1536 / 1600 = 0.96 turns 1200 rows into
    // 1152, although 800 points would already fit.
    const auto screenshot = capture(1536);
    ASSERT_TRUE(screenshot);
    EXPECT_EQ(decoded(*screenshot).size(), QSize(1536, 1152));
    const auto smaller = capture(400);
    ASSERT_TRUE(smaller);
    EXPECT_EQ(decoded(*smaller).size(), QSize(400, 300));
}

TEST_F(ScreenCaptureServiceTest, TheByteAboveTheColoursMayHoldAnything) {
    // As an X server leaves it: scaled or not, the colours come through unchanged.
    QImage cleared(1600, 1200, QImage::Format_RGB32);
    // Filling with an integer writes the raw pixel, so the top byte is 0 where Qt itself puts 0xff
    // in this format. Code that read it as alpha would see a fully transparent picture.
    cleared.fill(0x00336699u);
    grabber.setPixels(editor, {cleared, 1.0});
    // The first limit equals the width and leaves the size alone, the second halves it, so both
    // the unscaled and the scaled path are covered.
    for (const double maxDimension : {1600.0, 800.0}) {
        SCOPED_TRACE(maxDimension);
        const auto screenshot = capture(maxDimension);
        ASSERT_TRUE(screenshot);
        const QImage image = decoded(*screenshot);
        ASSERT_EQ(image.width(), maxDimension);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_LE(std::abs(centre.red() - 0x33) + std::abs(centre.green() - 0x66) + std::abs(centre.blue() - 0x99), 6)
            << centre.name().toStdString();
    }
}

TEST_F(ScreenCaptureServiceTest, QualityChangesTheEncoding) {
    // The fixture's flat colour would compress to little at any quality. Pixels that vary this
    // strongly make the size depend on the quality.
    QImage noisy = filled(800, 600, Qt::white);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) noisy.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    grabber.setPixels(editor, {noisy, 1.0});
    const auto low = capture(1536, 0.1);
    const auto high = capture(1536, 1.0);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->data.size() * 2, high->data.size());
}

TEST_F(ScreenCaptureServiceTest, AmongEqualAreasTheTopmostWindowWins) {
    // Now small and the editor both have 480,000 pixels, so area no longer decides between them.
    windows.setDetails(small, standard(100, 800, 600));
    grabber.setPixels(small, {filled(800, 600, Qt::green), 1.0});
    ASSERT_TRUE(capture());
    EXPECT_EQ(grabber.grabs(), std::vector<std::uint32_t>{small});
}

TEST_F(ScreenCaptureServiceTest, WithoutTheProcessOnlyTheFrontWindowCounts) {
    // Without a process id nothing ties the two windows together, so the larger editor cannot be
    // credited to the front application and the active window is taken, small as it is.
    for (const std::uint32_t id : {editor, small}) {
        WindowDetails details = *windows.details(id);
        details.processId.reset();
        windows.setDetails(id, details);
    }
    grabber.setPixels(small, {filled(300, 200, Qt::green), 1.0});
    ASSERT_TRUE(capture());
    EXPECT_EQ(grabber.grabs(), std::vector<std::uint32_t>{small});
}

TEST_F(ScreenCaptureServiceTest, NoStandardWindowOfTheFrontApplication) {
    // The palette is active but not of the normal type, the minimized window is already out, and
    // the loop hides the remaining two, so process 100 has no candidate. The larger window of
    // process 200 must not step in.
    windows.setActive(palette);
    for (const std::uint32_t id : {editor, small}) {
        WindowDetails details = *windows.details(id);
        details.hidden = true;
        windows.setDetails(id, details);
    }
    host_test::LogCapture log;
    EXPECT_EQ(capture(), std::unexpected(ScreenCaptureError::noActiveWindow()));
    EXPECT_EQ(log.messages("ScreenCapture"), std::vector<QString>{"No standard on-screen window for PID 100 (Editor)"});
    EXPECT_TRUE(grabber.grabs().empty());
}

TEST_F(ScreenCaptureServiceTest, NoFrontWindow) {
    // With no active window there is no process to name, so the same error comes back without a
    // log line.
    windows.setActive(std::nullopt);
    host_test::LogCapture log;
    EXPECT_EQ(capture(), std::unexpected(ScreenCaptureError::noActiveWindow()));
    EXPECT_TRUE(log.messages("ScreenCapture").empty());
}

TEST_F(ScreenCaptureServiceTest, NoDisplayFailsTheCapture) {
    grabber.setDisplay(false);
    host_test::LogCapture log;
    EXPECT_EQ(capture(), std::unexpected(ScreenCaptureError::captureFailed("No display")));
    // A missing display has its own log prefix, different from the one for a window whose pixels
    // cannot be read.
    EXPECT_EQ(log.messages("ScreenCapture"), std::vector<QString>{"Failed to get shareable content: No display"});
}

TEST_F(ScreenCaptureServiceTest, AWindowThatCannotBeGrabbedOrEncodedFailsTheCapture) {
    // A fresh grabber has a display but no pixels for the editor, so the window is chosen and the
    // grab then fails.
    grabber = SimulatedWindowGrabber();
    host_test::LogCapture log;
    EXPECT_EQ(capture(), std::unexpected(ScreenCaptureError::captureFailed("The window's pixels could not be read")));
    EXPECT_TRUE(log.contains("Screenshot capture failed: The window's pixels could not be read"));

    // Here the grab succeeds with a null image, so the failure moves on to the encoding step and
    // its message.
    grabber.setPixels(editor, {QImage(), 1.0});
    EXPECT_EQ(capture(), std::unexpected(ScreenCaptureError::captureFailed("Failed to encode screenshot as JPEG")));
}

}  // namespace
}  // namespace corvane
