#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/ScreencopyWindowGrabber.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TestCompositor.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::TestCompositor;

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
    ScreencopyWindowGrabber grabber(display, [&windows](std::uint32_t id) { return windows.outputOf(id); });
    ASSERT_TRUE(grabber.display());

    // An empty output is black; a window (a light line edit, tiled over the output) shows.
    const auto empty = grabber.grab(0);
    ASSERT_TRUE(empty) << empty.error();
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));
    ASSERT_TRUE(host_test::waitUntil([&] { return windows.activeWindow().has_value(); }));
    std::expected<GrabbedWindow, std::string> grabbed = std::unexpected("none");
    ASSERT_TRUE(host_test::waitUntil([&] {
        grabbed = grabber.grab(windows.activeWindow()->id);
        return grabbed && brightPixels(grabbed->image) > brightPixels(empty->image) + 1000;
    })) << (grabbed ? "no window on it" : grabbed.error());
    EXPECT_EQ(grabbed->image.size(), QSize(1280, 720));
}

TEST(ScreencopyWindowGrabberWaylandTest, WithoutACompositorItSaysWhy) {
    WaylandDisplay display("/nonexistent/wayland-socket");
    ScreencopyWindowGrabber grabber(display);
    ASSERT_FALSE(grabber.display());
    EXPECT_FALSE(grabber.grab(1));
}

}  // namespace
}  // namespace corvane
