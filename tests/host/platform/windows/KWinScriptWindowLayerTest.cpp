/*
 * Runs a private KWin on its own D-Bus and checks the window layer that KWin scripting feeds.
 * Small client programs open windows, and the tests wait until the layer's list, focus and details
 * show them, since KWin's reports arrive through this thread's event loop. Further tests send a
 * report from another bus client, combine the layer with a Wayland toplevel layer that has no
 * compositor, and run it on a bus without KWin.
 */
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/KWinScriptWindowLayer.h"
#include "host/platform/windows/WaylandAutomationChecker.h"
#include "host/platform/windows/WaylandWindowRoutes.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/PrivateKWin.h"

#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::PrivateKWin;
using host_test::waitUntil;

// Upper bound for the waits on KWin, which has to start, load the script and report back before a
// condition can hold.
constexpr std::chrono::seconds kwinPatience{60};

// Finds windows by title because a test chooses the titles, while the ids come from the layer. The
// first match in the layer's order is returned as a copy, or nothing when no title matches.
std::optional<DesktopWindow> kwinWindowTitled(WindowLayer& layer, const std::string& title) {
    for (const DesktopWindow& window : layer.windows())
        if (window.title == title) return window;
    return std::nullopt;
}

// A macro, not a function: GTEST_SKIP returns from the function it stands in, so inside a helper
// it would leave only the helper and the test would go on without KWin.
#define CORVANE_REQUIRE_KWIN(kwin) \
    if (!(kwin).running()) GTEST_SKIP() << "needs kwin_wayland (kwin-wayland) and dbus-daemon"

TEST(KWinScriptWindowLayerTest, TheListTheFocusAndRequestsFollowKWin) {
    PrivateKWin kwin;
    CORVANE_REQUIRE_KWIN(kwin);
    KWinScriptWindowLayer layer(kwin.connect());
    // The layer is not available right after construction; it becomes so while the wait runs the
    // event loop.
    ASSERT_TRUE(waitUntil([&] { return layer.available(); }, kwinPatience)) << kwin.log().toStdString();
    EXPECT_EQ(layer.desktops().count, 1u);
    EXPECT_EQ(layer.desktops().current, 0u);
    int listChanges = 0;
    int focusChanges = 0;
    // The counters are declared before the observation whose callback refers to them, so they
    // outlive it.
    const auto observation = layer.observe([&](WindowLayerChange change) {
        if (change == WindowLayerChange::windowList) ++listChanges;
        if (change == WindowLayerChange::activeWindow) ++focusChanges;
    });

    LineEditProbe editor;
    ASSERT_TRUE(editor.start(kwin.socket(), {QStringLiteral("Notes — editor"), QStringLiteral("org.example.Editor")}));
    // Started second on purpose: the focus check below expects the newest window to be the active
    // one.
    LineEditProbe terminal;
    ASSERT_TRUE(
        terminal.start(kwin.socket(), {QStringLiteral("~/src — shell"), QStringLiteral("org.example.Terminal")}));
    ASSERT_TRUE(
        waitUntil([&] { return kwinWindowTitled(layer, "Notes — editor") && kwinWindowTitled(layer, "~/src — shell"); },
                  kwinPatience));
    EXPECT_GT(listChanges, 0);
    // A copy, so its id stays at hand while the list changes underneath.
    const DesktopWindow notes = *kwinWindowTitled(layer, "Notes — editor");
    EXPECT_EQ(notes.appId, "org.example.Editor");
    const auto details = layer.details(notes.id);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isStandard());
    EXPECT_TRUE(details->processId.has_value());

    // The newest window has the focus; activating another moves it there.
    ASSERT_TRUE(waitUntil([&] { return layer.activeWindow() && layer.activeWindow()->title == "~/src — shell"; },
                          kwinPatience));
    // Opening the windows has already moved the focus, so only a rise above this count shows that
    // activating was reported.
    const int focusChangesBefore = focusChanges;
    ASSERT_TRUE(layer.activate(notes.id));
    EXPECT_TRUE(waitUntil([&] { return layer.activeWindow() && layer.activeWindow()->id == notes.id; }, kwinPatience));
    EXPECT_GT(focusChanges, focusChangesBefore);

    // Minimising hides; closing removes; ids of windows that are gone do nothing.
    ASSERT_TRUE(layer.minimize(notes.id));
    // The details are optional, so their presence is tested before the hidden flag is read.
    EXPECT_TRUE(waitUntil([&] { return layer.details(notes.id) && layer.details(notes.id)->hidden; }, kwinPatience));
    // Read before closing, as a closed window can no longer be found by its title.
    const std::uint32_t closedId = kwinWindowTitled(layer, "~/src — shell")->id;
    ASSERT_TRUE(layer.close(closedId));
    EXPECT_TRUE(waitUntil([&] { return !kwinWindowTitled(layer, "~/src — shell"); }, kwinPatience));
    // The same kind of request returned true for a listed window above; for an id that is gone it
    // returns false.
    EXPECT_FALSE(layer.activate(closedId));
    EXPECT_FALSE(layer.details(closedId));
}

TEST(KWinScriptWindowLayerTest, OnlyKWinsOwnReportsCount) {
    PrivateKWin kwin;
    CORVANE_REQUIRE_KWIN(kwin);
    // Kept in a variable because the forged message is addressed to this connection's unique bus
    // name.
    QDBusConnection layerBus = kwin.connect();
    KWinScriptWindowLayer layer(layerBus);
    ASSERT_TRUE(waitUntil([&] { return layer.available(); }, kwinPatience));

    // Another program on the bus reports a window of its own making.
    QDBusMessage forged =
        QDBusMessage::createMethodCall(layerBus.baseService(), QString::fromLatin1(KWinScriptWindowLayer::objectPath),
                                       QStringLiteral("org.corvane.KWinWindows"), QStringLiteral("Report"));
    // If it were accepted, this report would both list a window and make it the active one; the
    // two expectations at the end cover one effect each.
    forged << QStringLiteral(R"({"windows":[{"id":"{forged}","title":"forged"}],"active":"{forged}"})");
    // A second connection has its own unique name, which the bus itself puts on a message as the
    // sender. The report therefore cannot appear to come from KWin.
    QDBusConnection other = kwin.connect();
    // The layer answers from this thread's event loop, which runs while the call waits.
    ASSERT_EQ(other.call(forged, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
    // The caller gets an ordinary reply, not an error, so only the layer's state shows that the
    // report was ignored.
    EXPECT_FALSE(kwinWindowTitled(layer, "forged"));
    EXPECT_FALSE(layer.activeWindow());
}

TEST(KWinScriptWindowLayerTest, WithoutForeignToplevelsAWaylandSessionUsesKWin) {
    PrivateKWin kwin;
    CORVANE_REQUIRE_KWIN(kwin);
    // No compositor listens at this path, which leaves KWin as the only route for the routes
    // object and the checker.
    WaylandDisplay nowhere("/nonexistent/wayland-socket");
    ForeignToplevelWindowLayer toplevels(nowhere);
    KWinScriptWindowLayer kwinWindows(kwin.connect());
    WaylandWindowRoutes windows(toplevels, kwinWindows);
    WaylandAutomationChecker automation(toplevels, kwinWindows);
    int changes = 0;
    const auto observation = windows.observe([&changes](WindowLayerChange) { ++changes; });

    ASSERT_TRUE(waitUntil([&] { return kwinWindows.available(); }, kwinPatience));
    EXPECT_TRUE(host_test::run(automation.checkSystemEventsPermission()));
    EXPECT_EQ(automation.route(), "KWin scripting (D-Bus)");
    // Started after the observation, so the new window has to come through the combined routes,
    // both as the active window and as a change.
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(kwin.socket(), {QStringLiteral("KWin's window"), QStringLiteral("org.example.Probe")}));
    EXPECT_TRUE(waitUntil([&] { return windows.activeWindow() && windows.activeWindow()->title == "KWin's window"; },
                          kwinPatience));
    EXPECT_GT(changes, 0);
}

TEST(KWinScriptWindowLayerTest, WithoutKWinThereAreNoWindows) {
    host_test::PrivateDBus bus;
    KWinScriptWindowLayer layer(bus.connect());
    // Absence cannot be waited for, so events run for a fixed time in which a wrong report could
    // still arrive.
    host_test::processEventsFor(std::chrono::milliseconds{200});
    EXPECT_FALSE(layer.available());
    EXPECT_TRUE(layer.windows().empty());
    EXPECT_FALSE(layer.activate(1));
    // Desktop 0 is the current one when KWin runs; here even that request is refused, and the
    // count is 0 instead of 1.
    EXPECT_FALSE(layer.switchToDesktop(0));
    EXPECT_EQ(layer.desktops().count, 0u);

    WaylandDisplay nowhere("/nonexistent/wayland-socket");
    ForeignToplevelWindowLayer toplevels(nowhere);
    WaylandAutomationChecker automation(toplevels, layer);
    EXPECT_FALSE(host_test::run(automation.checkSystemEventsPermission()));
    EXPECT_TRUE(automation.route().empty());
    // With no route to name, the checker still says what is lacking, and that text must mention
    // KWin.
    EXPECT_NE(automation.missingRoute().find("KWin"), std::string::npos);
}

}  // namespace
}  // namespace corvane
