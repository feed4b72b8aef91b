#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/PrivateSway.h"
#include "tests/host/support/TestCompositor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::TestCompositor;
using host_test::waitUntil;

std::optional<DesktopWindow> windowTitled(WindowLayer& layer, const std::string& title) {
    for (const DesktopWindow& window : layer.windows())
        if (window.title == title) return window;
    return std::nullopt;
}

// The title of the window sway has focused, from its own tree.
QString swayFocusedTitle() {
    const auto tree = TestCompositor::swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree) return {};
    std::vector<QJsonObject> nodes{tree->object()};
    while (!nodes.empty()) {
        const QJsonObject node = nodes.back();
        nodes.pop_back();
        if (node.value(QStringLiteral("focused")).toBool() &&
            node.value(QStringLiteral("type")) == QStringLiteral("con"))
            return node.value(QStringLiteral("name")).toString();
        for (const auto& child : node.value(QStringLiteral("nodes")).toArray()) nodes.push_back(child.toObject());
    }
    return {};
}

TEST(ForeignToplevelWindowLayerWaylandTest, TheListAndTheFocusFollowTheCompositor) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    WaylandDisplay display(TestCompositor::socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer layer(display);
    ASSERT_TRUE(layer.available());
    int listChanges = 0;
    int focusChanges = 0;
    const auto observation = layer.observe([&](WindowLayerChange change) {
        if (change == WindowLayerChange::windowList) ++listChanges;
        if (change == WindowLayerChange::activeWindow) ++focusChanges;
    });

    LineEditProbe editor;
    ASSERT_TRUE(editor.start(TestCompositor::socket(),
                             {QStringLiteral("Notes — editor"), QStringLiteral("org.example.Editor")}));
    LineEditProbe terminal;
    ASSERT_TRUE(terminal.start(TestCompositor::socket(),
                               {QStringLiteral("~/src — shell"), QStringLiteral("org.example.Terminal")}));
    ASSERT_TRUE(
        waitUntil([&] { return windowTitled(layer, "Notes — editor") && windowTitled(layer, "~/src — shell"); }));
    EXPECT_GT(listChanges, 0);
    EXPECT_EQ(windowTitled(layer, "Notes — editor")->appId, "org.example.Editor");

    // The newest window has the focus; the focused one is listed last, as the topmost.
    ASSERT_TRUE(waitUntil([&] { return layer.activeWindow() && layer.activeWindow()->title == "~/src — shell"; }));
    EXPECT_EQ(layer.windows().back().title, "~/src — shell");

    // The user focuses another window: the layer follows.
    const int focusChangesBefore = focusChanges;
    ASSERT_TRUE(TestCompositor::swaymsg({QStringLiteral("[title=\"Notes\"] focus")}));
    ASSERT_TRUE(waitUntil([&] { return layer.activeWindow() && layer.activeWindow()->appId == "org.example.Editor"; }));
    EXPECT_GT(focusChanges, focusChangesBefore);

    // Activating a window focuses it in the compositor.
    ASSERT_TRUE(layer.activate(windowTitled(layer, "~/src — shell")->id));
    EXPECT_TRUE(waitUntil([&] { return swayFocusedTitle() == QStringLiteral("~/src — shell"); }));
    EXPECT_TRUE(
        waitUntil([&] { return layer.activeWindow() && layer.activeWindow()->appId == "org.example.Terminal"; }));

    // A window that closes leaves the list; ids of windows that are gone do nothing.
    const std::uint32_t closedId = windowTitled(layer, "~/src — shell")->id;
    ASSERT_TRUE(layer.close(closedId));
    EXPECT_TRUE(waitUntil([&] { return !windowTitled(layer, "~/src — shell"); }));
    EXPECT_FALSE(layer.activate(closedId));
    EXPECT_FALSE(layer.details(closedId));
    EXPECT_EQ(layer.desktops().count, 0u);
}

// A compositor that is not back at the first attempt to connect again: once it answers, the
// display is watched as before, and a window taking the focus there is heard of.
TEST(ForeignToplevelWindowLayerWaylandTest, TheFocusIsHeardAgainAfterAReconnectionThatTookSeveralAttempts) {
    host_test::PrivateSway sway(false);
    if (!sway.start()) GTEST_SKIP() << "needs sway: " << sway.log().toStdString();
    WaylandDisplay display(sway.socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer layer(display);
    ASSERT_TRUE(layer.available());

    sway.stop();
    ASSERT_TRUE(waitUntil([&] { return !display.connected(); }, host_test::desktopWaitBound));
    EXPECT_FALSE(display.reconnect());
    ASSERT_TRUE(sway.start()) << sway.log().toStdString();
    ASSERT_TRUE(display.reconnect());
    ASSERT_TRUE(waitUntil([&] { return layer.available(); }));

    LineEditProbe editor;
    ASSERT_TRUE(editor.start(sway.socket(), {QStringLiteral("Back — editor"), QStringLiteral("org.example.Editor")}));
    EXPECT_TRUE(waitUntil([&] { return layer.activeWindow() && layer.activeWindow()->title == "Back — editor"; },
                          host_test::desktopWaitBound));
}

}  // namespace
}  // namespace corvane
