#include "host/app/DesktopSession.h"
#include "host/platform/clipboard/Clipboard.h"
#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/windows/AutomationChecker.h"
#include "host/platform/windows/WindowGrabber.h"
#include "host/platform/windows/WindowLayer.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include "tests/host/support/CompositorDouble.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeDesktopPortal.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/PrivateSway.h"
#include "tests/host/support/TestCompositor.h"

#include <wayland-client.h>
#include <wayland-protocols/virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-protocols/wlr-data-control-unstable-v1-client-protocol.h>
#include <wayland-protocols/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Sets an environment variable for the test's length, or unsets it with an empty value.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isEmpty()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(DesktopSessionWaylandTest, AWaylandSessionUsesTheRoutesTheCompositorOffers) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    const ScopedEnvironment display("WAYLAND_DISPLAY", host_test::TestCompositor::socket().toUtf8());
    SimulatedClock clock;
    QString saved;
    const auto session =
        DesktopSession::forThisSession(clock, QString(), [&saved](const QString& token) { saved = token; });
    EXPECT_TRUE(session->keys().isTrusted());
    EXPECT_EQ(session->keys().route(), "Wayland virtual keyboard");
    EXPECT_TRUE(session->clipboard().writable());
    EXPECT_TRUE(session->windowGrabber().display());
    AutomationChecker& automation = session->automation();
    EXPECT_TRUE(host_test::run(automation.checkSystemEventsPermission()));
    // SWAYSOCK is not set: captures are of the whole output, and the health check says so.
    EXPECT_EQ(automation.route(),
              "Wayland window list (foreign toplevel); screen context: the whole output (this compositor tells no "
              "window's place)");
    // sway has a virtual keyboard: the portal is not asked.
    EXPECT_TRUE(saved.isEmpty());
}

TEST(DesktopSessionWaylandTest, TheRoutesFollowTheCompositorsGlobalsAndThePortalOnTheBusAndTheLogSaysSo) {
    host_test::CompositorDouble compositor;
    ASSERT_FALSE(compositor.socket().isEmpty());
    compositor.offer(wl_seat_interface);
    compositor.offer(zwp_virtual_keyboard_manager_v1_interface);
    compositor.offer(zwlr_data_control_manager_v1_interface);
    host_test::PrivateDBus bus;
    auto portal = std::make_unique<host_test::FakeDesktopPortal>(bus);
    if (!portal->running()) GTEST_SKIP() << "needs python3-dbusmock and dbus-daemon";
    host_test::LogCapture log;
    const auto session =
        DesktopSession::forWayland(bus.connect(), compositor.socket().toStdString(), QString(), nullptr);
    KeyEvents& keys = session->keys();
    Clipboard& clipboard = session->clipboard();
    EXPECT_EQ(keys.route(), "Wayland virtual keyboard");
    EXPECT_TRUE(clipboard.writable());
    EXPECT_TRUE(log.contains(QStringLiteral("Keys and typing: through Wayland virtual keyboard")));
    EXPECT_TRUE(log.contains(QStringLiteral("Screen capture: through Screenshot portal")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Windows and workspaces: no route. This Wayland compositor lets no other")));
    // With the virtual keyboard, the user is not asked for the portal's.
    EXPECT_EQ(portal->approvalsAsked(), 0u);

    // The compositor stops offering the virtual keyboard and data-control: keys go through the
    // portal, pastes are typed.
    compositor.withdraw(zwp_virtual_keyboard_manager_v1_interface);
    compositor.withdraw(zwlr_data_control_manager_v1_interface);
    ASSERT_TRUE(host_test::waitUntil(
        [&] { return keys.isTrusted() && keys.route() == "RemoteDesktop portal" && !clipboard.writable(); },
        std::chrono::seconds{30}));
    // Until the portal's session has started, keys have no route.
    EXPECT_TRUE(log.contains(QStringLiteral("Keys and typing: no route any more (was Wayland virtual keyboard)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Keys and typing: now through RemoteDesktop portal (was none)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Clipboard pastes: no route any more (was Wayland data-control)")));
    EXPECT_TRUE(keys.typeCharacter(QStringLiteral("a")));
    EXPECT_EQ(portal->calls(QStringLiteral("NotifyKeyboardKeysym")).size(), 2u);

    // The portal leaves the bus, and its session with it: nothing is posted.
    portal.reset();
    ASSERT_TRUE(host_test::waitUntil([&] { return !keys.isTrusted(); }));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Keys and typing: no route any more (was RemoteDesktop portal). This "
                                    "Wayland session offers no virtual keyboard")));
    EXPECT_TRUE(log.contains(QStringLiteral("Screen capture: no route any more (was Screenshot portal)")));
    EXPECT_FALSE(keys.typeCharacter(QStringLiteral("a")));

    // A portal comes on the bus again: its keyboard session is started.
    host_test::FakeDesktopPortal restarted(bus);
    ASSERT_TRUE(restarted.running());
    log.clear();
    ASSERT_TRUE(host_test::waitUntil([&] { return keys.isTrusted(); }, std::chrono::seconds{30}));
    EXPECT_TRUE(log.contains(QStringLiteral("Keys and typing: now through RemoteDesktop portal (was none)")));

    // The virtual keyboard and data-control come back, and take over.
    compositor.offer(zwp_virtual_keyboard_manager_v1_interface);
    compositor.offer(zwlr_data_control_manager_v1_interface);
    ASSERT_TRUE(
        host_test::waitUntil([&] { return keys.route() == "Wayland virtual keyboard" && clipboard.writable(); }));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Keys and typing: now through Wayland virtual keyboard (was RemoteDesktop portal)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Clipboard pastes: now through Wayland data-control (was none)")));
    EXPECT_TRUE(keys.postKey({.keyCode = 0, .flags = 0}));
    EXPECT_TRUE(restarted.calls(QStringLiteral("NotifyKeyboardKeycode")).empty());
}

// A compositor that restarts on the same socket: the session connects again once it answers,
// the routes follow it there and the log says so.
TEST(DesktopSessionWaylandTest, TheSessionFollowsACompositorThatComesBack) {
    host_test::PrivateSway sway(false);
    if (!sway.start()) GTEST_SKIP() << "needs sway: " << sway.log().toStdString();
    host_test::PrivateDBus bus;
    host_test::LogCapture log;
    const auto session = DesktopSession::forWayland(bus.connect(), sway.socket().toStdString(), QString(), nullptr);
    KeyEvents& keys = session->keys();
    ASSERT_TRUE(keys.isTrusted());
    EXPECT_TRUE(session->clipboard().writable());

    sway.stop();
    ASSERT_TRUE(host_test::waitUntil([&] { return !keys.isTrusted(); }, host_test::desktopWaitBound));
    EXPECT_TRUE(log.contains(QStringLiteral("Lost the connection to the Wayland compositor")));
    // A press meanwhile hears that the compositor is not running, not that it lacks a keyboard.
    const std::string gone = "Wayland virtual keyboard: the Wayland compositor is not running (nothing answers at " +
                             sway.socket().toStdString() + ")";
    EXPECT_TRUE(keys.unavailableReason().starts_with(gone)) << keys.unavailableReason();
    EXPECT_TRUE(log.contains(QStringLiteral("Keys and typing: no route any more (was Wayland virtual keyboard). ") +
                             QString::fromStdString(gone)));
    EXPECT_FALSE(keys.postKey({.keyCode = 0, .flags = 0}));
    EXPECT_EQ(keys.failureDetail(),
              "Wayland virtual keyboard: the Wayland compositor is not running: nothing answers at " +
                  sway.socket().toStdString() + ".");

    // Back only after the session's first attempt to connect again failed.
    ASSERT_TRUE(
        host_test::waitUntil([&] { return log.contains(QStringLiteral("The Wayland compositor does not answer yet")); },
                             host_test::desktopWaitBound));
    ASSERT_TRUE(sway.start()) << sway.log().toStdString();
    ASSERT_TRUE(host_test::waitUntil([&] { return keys.isTrusted() && session->clipboard().writable(); },
                                     host_test::desktopWaitBound));
    EXPECT_TRUE(log.contains(QStringLiteral("Connected to the Wayland compositor again")));
    EXPECT_TRUE(log.contains(QStringLiteral("Keys and typing: now through Wayland virtual keyboard (was none)")));
    EXPECT_TRUE(keys.postKey({.keyCode = 0, .flags = 0}));
    AutomationChecker& automation = session->automation();
    EXPECT_TRUE(host_test::run(automation.checkSystemEventsPermission()));
    // The session hears the compositor again: a window taking the focus is the front window,
    // as the phone's context updates tell.
    host_test::LineEditProbe editor;
    ASSERT_TRUE(editor.start(sway.socket(), {QStringLiteral("Back — editor"), QStringLiteral("org.example.Editor")}));
    EXPECT_TRUE(host_test::waitUntil(
        [&] {
            const auto active = session->windows().activeWindow();
            return active && active->title == "Back — editor";
        },
        host_test::desktopWaitBound));
}

}  // namespace
}  // namespace corvane
