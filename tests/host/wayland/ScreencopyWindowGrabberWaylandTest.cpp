/*
 * Checks window capture by running a grabber against a live compositor and judging the image by
 * its size and its number of light pixels. The window layer supplies the active window's id and
 * the output it is on; when sway's frames are supplied as well, the grabber can cut the image down
 * to one window. The live tests start a probe program and poll until its window is there, because
 * focus and layout change asynchronously. The last two tests need no compositor: one parses a
 * fixed tree, the other uses a socket path that does not exist.
 */
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/ScreencopyWindowGrabber.h"
#include "host/platform/windows/SwayWindowFrames.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TestCompositor.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::TestCompositor;

// Samples every fourth pixel in both directions, so a 1280 by 720 image gives 320 * 180 = 57600
// samples and the count is about a sixteenth of the light area. Limits compared with it must be in
// samples, not pixels.
int brightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) > 200) ++count;
    return count;
}

TEST(ScreencopyWindowGrabberWaylandTest, TheFrontWindowsOutputComesBack) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    WaylandDisplay display(TestCompositor::socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer windows(display);
    // The lambda holds a reference to the window layer, so the layer is declared first and
    // outlives the grabber.
    ScreencopyWindowGrabber grabber(display, [&windows](std::uint32_t id) { return windows.outputOf(id); });
    ASSERT_TRUE(grabber.display());

    // An empty output is black; a window (a light line edit, tiled over the output) shows.
    const auto empty = grabber.grab(0);
    ASSERT_TRUE(empty) << empty.error();
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));
    ASSERT_TRUE(host_test::waitUntil([&] { return windows.activeWindow().has_value(); }));
    // Starts as an error so that the failure message below has a text to read until a grab
    // replaces it.
    std::expected<GrabbedWindow, std::string> grabbed = std::unexpected("none");
    // Grabs anew on each poll, since the window can be active before its contents are on the
    // output. The margin of 1000 samples stands for about 16000 light pixels more than the empty
    // output had.
    ASSERT_TRUE(host_test::waitUntil([&] {
        grabbed = grabber.grab(windows.activeWindow()->id);
        return grabbed && brightPixels(grabbed->image) > brightPixels(empty->image) + 1000;
    })) << (grabbed ? "no window on it" : grabbed.error());
    EXPECT_EQ(grabbed->image.size(), QSize(1280, 720));
}

// With sway's IPC the capture is the front window alone: a floating window of a known size,
// the rest of the output (the other windows, the host's own among them) left out.
TEST(ScreencopyWindowGrabberWaylandTest, WithSwaysIpcTheCaptureIsTheFrontWindowAlone) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    const SwayWindowFrames frames(qEnvironmentVariable("CORVANE_TEST_SWAYSOCK"));
    ASSERT_TRUE(frames.available());
    WaylandDisplay display(TestCompositor::socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer windows(display);
    ScreencopyWindowGrabber grabber(
        display, [&windows](std::uint32_t id) { return windows.outputOf(id); },
        [&frames](std::uint32_t) -> std::optional<ScreencopyWindowGrabber::WindowPlace> {
            // The id passed in is ignored: the place is that of whichever window sway has focused,
            // so the probe must hold the focus when the grab runs.
            const auto frame = frames.focusedWindow();
            if (!frame) return std::nullopt;
            return ScreencopyWindowGrabber::WindowPlace{.window = frame->window, .output = frame->output};
        });
    ASSERT_TRUE(grabber.findsWindows());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket(), {QStringLiteral("Front"), QStringLiteral("front-window")}));
    // Sway applies the criteria to windows that exist at that moment, so this has to follow the
    // probe's start.
    ASSERT_TRUE(TestCompositor::swaymsg(
        {QStringLiteral("[app_id=\"front-window\"] floating enable, move position 200 px 150 px")}));
    std::optional<SwayWindowFrames::Frame> frame;
    // Floating at its own size.
    ASSERT_TRUE(host_test::waitUntil([&] {
        // A window still tiled over the 1280 by 720 output fails both bounds, so this waits for
        // the floating to take effect.
        frame = frames.focusedWindow();
        return frame && frame->window.width() < 1000 && frame->window.height() < 400;
    })) << (frame ? frame->window.width() : 0)
        << "x" << (frame ? frame->window.height() : 0);
    // Until the window keeps its size: the compositor and the field may still settle on one.
    std::optional<SwayWindowFrames::Frame> before;
    ASSERT_TRUE(host_test::waitUntil([&] {
        before = frame;
        host_test::processEventsFor(std::chrono::milliseconds{200});
        frame = frames.focusedWindow();
        return frame && frame == before;
    }));
    EXPECT_EQ(frame->output, QRect(0, 0, 1280, 720));
    ASSERT_TRUE(host_test::waitUntil([&] { return windows.activeWindow().has_value(); }));
    const auto grabbed = grabber.grab(windows.activeWindow()->id);
    ASSERT_TRUE(grabbed) << grabbed.error();
    // Both sizes agree only if the window kept its frame since the last poll. The limit below
    // counts samples as brightPixels does: a 300 by 200 window has 75 * 50 = 3750 and needs more
    // than 1250.
    EXPECT_EQ(grabbed->image.size(), frame->window.size());
    // The window's light field fills most of it.
    EXPECT_GT(brightPixels(grabbed->image), (grabbed->image.width() / 4) * (grabbed->image.height() / 4) / 3);
}

TEST(ScreencopyWindowGrabberWaylandTest, SwaysTreeGivesTheFocusedWindowAndItsOutput) {
    // Two outputs lie side by side, and the focused window sits under floating_nodes of the
    // second, so a search through nodes alone would miss it.
    const QByteArray tree = R"({"type": "root", "rect": {"x": 0, "y": 0, "width": 3200, "height": 1080}, "nodes": [
        {"type": "output", "name": "A", "rect": {"x": 0, "y": 0, "width": 1280, "height": 720}, "nodes": []},
        {"type": "output", "name": "B", "rect": {"x": 1280, "y": 0, "width": 1920, "height": 1080}, "nodes": [
          {"type": "workspace", "rect": {"x": 1280, "y": 0, "width": 1920, "height": 1080}, "nodes": [
            {"type": "con", "focused": false, "rect": {"x": 1280, "y": 0, "width": 960, "height": 1080}}],
           "floating_nodes": [
            {"type": "floating_con", "focused": true, "rect": {"x": 1500, "y": 100, "width": 300, "height": 200}}]}]}]})";
    const auto frame = SwayWindowFrames::focusedIn(tree);
    ASSERT_TRUE(frame.has_value());
    // Rectangles stay in the coordinates of the whole layout: x is 1500, not 220 from the left
    // edge of output B.
    EXPECT_EQ(frame->window, QRect(1500, 100, 300, 200));
    EXPECT_EQ(frame->output, QRect(1280, 0, 1920, 1080));
    // A focused workspace holds no window; an answer that is no tree gives nothing.
    EXPECT_FALSE(SwayWindowFrames::focusedIn(
        R"({"type": "root", "nodes": [{"type": "output", "rect": {"x": 0, "y": 0, "width": 10, "height": 10},
            "nodes": [{"type": "workspace", "focused": true, "rect": {"x": 0, "y": 0, "width": 10, "height": 10}}]}]})"));
    EXPECT_FALSE(SwayWindowFrames::focusedIn("not json"));
}

TEST(ScreencopyWindowGrabberWaylandTest, WithoutACompositorItSaysWhy) {
    WaylandDisplay display("/nonexistent/wayland-socket");
    ScreencopyWindowGrabber grabber(display);
    ASSERT_FALSE(grabber.display());
    EXPECT_FALSE(grabber.grab(1));
}

}  // namespace
}  // namespace corvane
