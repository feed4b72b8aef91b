/*
 * Drives the Wayland keyboard and screen routes against a simulated desktop portal, then reads
 * back the calls it recorded. Keyboard input needs a session first: start() creates it, selects
 * devices and starts it, and key symbols or key codes can be sent only after that succeeds.
 * Screenshots need no session; each capture is one portal request whose file is loaded and
 * removed. Socket paths that do not exist rule out the direct Wayland routes, which leaves the
 * portal as the fallback, and a bus without a portal leaves nothing but an error text.
 */
#include "host/platform/keyboard/RemoteDesktopKeyEvents.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/keyboard/WaylandKeyRoutes.h"
#include "host/platform/portal/PortalRequest.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ScreenshotPortalGrabber.h"
#include "host/platform/windows/WaylandScreenRoutes.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeDesktopPortal.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::FakeDesktopPortal;

// The (value, pressed) pairs of a method's calls: key symbols or key codes.
std::vector<std::pair<int, unsigned>> keysSent(FakeDesktopPortal& portal, const QString& method) {
    // The value and the pressed state are the third and fourth arguments, after the session and
    // the options. value() gives a default for a missing argument, so a short call shows up as 0
    // instead of crashing the test.
    std::vector<std::pair<int, unsigned>> keys;
    for (const QVariantList& call : portal.calls(method))
        keys.emplace_back(call.value(2).toInt(), call.value(3).toUInt());
    return keys;
}

// A screen of one colour, saved where the simulated portal takes its screenshots from.
struct PortalScreen {
    PortalScreen(QSize size, Qt::GlobalColor colour) : image(size, QImage::Format_RGB32) {
        image.fill(colour);
        // A constructor cannot use ASSERT, so the result is kept for the test to check.
        saved = image.save(path());
    }
    QString path() const { return dir.filePath(QStringLiteral("screen.png")); }

    // The directory is deleted with this struct, so a PortalScreen must outlive the captures that
    // read its file.
    QTemporaryDir dir;
    QImage image;
    bool saved = false;
};

// GTEST_SKIP returns from the enclosing function, so this is a macro to be used directly in a test
// body. The caller supplies the semicolon.
#define CORVANE_REQUIRE_PORTAL(portal) \
    if (!(portal).running()) GTEST_SKIP() << "needs python3-dbusmock and dbus-daemon"

TEST(RemoteDesktopKeyEventsTest, AnApprovedSessionSendsKeysymsAndKeepsItsRestoreToken) {
    FakeDesktopPortal portal({{QStringLiteral("token"), QStringLiteral("token-from-the-portal")}});
    CORVANE_REQUIRE_PORTAL(portal);
    QString saved;
    RemoteDesktopKeyEvents keys(portal.connect(), QString(), [&saved](const QString& token) { saved = token; });
    EXPECT_FALSE(keys.isTrusted());

    const auto started = host_test::run(keys.start());
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(keys.isTrusted());
    EXPECT_EQ(saved, QStringLiteral("token-from-the-portal"));
    // One session, asked for the keyboard alone, kept until the user revokes it; no token yet.
    ASSERT_EQ(portal.calls(QStringLiteral("CreateSession")).size(), 1u);
    // The second argument, index 1, is the options map; the first is the session.
    const auto selected = portal.calls(QStringLiteral("SelectDevices"));
    ASSERT_EQ(selected.size(), 1u);
    const QVariantMap devices = selected[0].value(1).toMap();
    EXPECT_EQ(devices.value(QStringLiteral("types")).toUInt(), 1u);
    EXPECT_EQ(devices.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_FALSE(devices.contains(QStringLiteral("restore_token")));
    EXPECT_EQ(portal.calls(QStringLiteral("Start")).size(), 1u);

    // Characters go as key symbols, whatever their script; a line break is Return.
    ASSERT_TRUE(keys.typeCharacter(QStringLiteral("é")));
    ASSERT_TRUE(keys.typeCharacter(QStringLiteral("中")));
    ASSERT_TRUE(keys.typeCharacter(QStringLiteral("\n")));
    // A Latin-1 character is its own key symbol, so é is 0xe9. Others are the code point plus
    // 0x1000000: 中 is U+4E2D, which gives 0x1004e2d. Each symbol is pressed (1) and released (0)
    // before the next.
    EXPECT_EQ(keysSent(portal, QStringLiteral("NotifyKeyboardKeysym")),
              (std::vector<std::pair<int, unsigned>>{
                  {0xe9, 1}, {0xe9, 0}, {0x1004e2d, 1}, {0x1004e2d, 0}, {0xff0d, 1}, {0xff0d, 0}}));
    // Combinations as key codes, the modifiers held around the key.
    ASSERT_TRUE(keys.postKey({.keyCode = 40, .flags = ModifierFlag::control | ModifierFlag::shift}));
    // The codes sent are evdev's: 29 is left Control, 42 left Shift and 37 the K key, which the
    // caller's key code 40 is translated to. The modifiers are released in the reverse of the
    // order they were pressed.
    EXPECT_EQ(keysSent(portal, QStringLiteral("NotifyKeyboardKeycode")),
              (std::vector<std::pair<int, unsigned>>{{29, 1}, {42, 1}, {37, 1}, {37, 0}, {42, 0}, {29, 0}}));
}

TEST(RemoteDesktopKeyEventsTest, AKeptRestoreTokenIsHandedBack) {
    FakeDesktopPortal portal;
    CORVANE_REQUIRE_PORTAL(portal);
    RemoteDesktopKeyEvents keys(portal.connect(), QStringLiteral("kept-token"), nullptr);
    ASSERT_TRUE(host_test::run(keys.start()));
    const auto selected = portal.calls(QStringLiteral("SelectDevices"));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].value(1).toMap().value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("kept-token"));
}

TEST(RemoteDesktopKeyEventsTest, ARefusalIsAClearFailureAndNothingIsSent) {
    // The user can be refused at either step, and both must end in the same state. Each round
    // builds its own portal, so the recorded calls start empty.
    for (const char* step : {"SelectDevices", "Start"}) {
        SCOPED_TRACE(step);
        FakeDesktopPortal portal({{QStringLiteral("refuse"), QLatin1String(step)}});
        CORVANE_REQUIRE_PORTAL(portal);
        QString saved;
        RemoteDesktopKeyEvents keys(portal.connect(), QString(), [&saved](const QString& token) { saved = token; });
        const auto started = host_test::run(keys.start());
        ASSERT_FALSE(started);
        EXPECT_NE(started.error().find("refused"), std::string::npos) << started.error();
        // The reason is kept after start() returns, so a later query gives the same text.
        EXPECT_EQ(keys.missingRoute(), started.error());
        EXPECT_FALSE(keys.isTrusted());
        EXPECT_TRUE(saved.isEmpty());
        // After a refusal both kinds of input report failure, and the portal's log confirms that
        // no event went out.
        EXPECT_FALSE(keys.typeCharacter(QStringLiteral("a")));
        EXPECT_FALSE(keys.postKey({.keyCode = 0, .flags = 0}));
        EXPECT_TRUE(portal.calls(QStringLiteral("NotifyKeyboardKeysym")).empty());
        EXPECT_TRUE(portal.calls(QStringLiteral("NotifyKeyboardKeycode")).empty());
    }
}

TEST(RemoteDesktopKeyEventsTest, WithoutAPortalItSaysWhy) {
    host_test::PrivateDBus emptyBus;
    RemoteDesktopKeyEvents keys(emptyBus.connect(), QString(), nullptr);
    const auto started = host_test::run(keys.start());
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find("RemoteDesktop portal"), std::string::npos) << started.error();
}

TEST(WaylandKeyRoutesTest, WithoutAVirtualKeyboardKeysGoThroughTheApprovedPortal) {
    FakeDesktopPortal portal;
    CORVANE_REQUIRE_PORTAL(portal);
    // With no socket at this path the virtual keyboard cannot connect, whatever session the test
    // runs in.
    VirtualKeyboardKeyEvents keyboard("/nonexistent/wayland-socket");
    RemoteDesktopKeyEvents portalKeys(portal.connect(), QString(), nullptr);
    WaylandKeyRoutes keys(keyboard, portalKeys);
    // Neither route yet: nothing is posted, and the health check hears why.
    EXPECT_FALSE(keys.isTrusted());
    EXPECT_FALSE(keys.typeCharacter(QStringLiteral("a")));
    EXPECT_NE(keys.missingRoute().find("virtual keyboard"), std::string::npos);

    // The portal session starts after the routes object was built, so the choice of route has to
    // follow the current state, not the one at construction.
    ASSERT_TRUE(host_test::run(portalKeys.start()));
    EXPECT_TRUE(keys.isTrusted());
    EXPECT_EQ(keys.route(), "RemoteDesktop portal");
    ASSERT_TRUE(keys.typeCharacter(QStringLiteral("a")));
    EXPECT_EQ(keysSent(portal, QStringLiteral("NotifyKeyboardKeysym")),
              (std::vector<std::pair<int, unsigned>>{{'a', 1}, {'a', 0}}));
}

TEST(ScreenshotPortalGrabberTest, TheScreenshotComesBackAndItsFileIsRemoved) {
    // Declared before the portal, so the image file is still there whenever the portal is asked
    // for it.
    const PortalScreen screen(QSize(64, 48), Qt::darkCyan);
    ASSERT_TRUE(screen.saved);
    FakeDesktopPortal portal({{QStringLiteral("screenshot"), screen.path()}});
    CORVANE_REQUIRE_PORTAL(portal);
    ScreenshotPortalGrabber grabber(portal.connect());
    ASSERT_TRUE(grabber.display());

    const auto grabbed = host_test::run(grabber.capture(1));
    ASSERT_TRUE(grabbed) << grabbed.error();
    EXPECT_EQ(grabbed->image.size(), QSize(64, 48));
    // The screen has one colour, so a single pixel is enough to compare.
    EXPECT_EQ(grabbed->image.pixel(10, 10), screen.image.pixel(10, 10));
    const auto requests = portal.calls(QStringLiteral("Screenshot"));
    ASSERT_EQ(requests.size(), 1u);
    // An absent option also reads as false here; what must not happen is a request for the
    // interactive dialog.
    EXPECT_FALSE(requests[0].value(1).toMap().value(QStringLiteral("interactive")).toBool());
    // The portal's file was for this capture alone.
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("corvane-portal-screenshot-*")}).size(), 0);
}

TEST(ScreenshotPortalGrabberTest, ARefusalOrNoPortalIsAClearFailure) {
    FakeDesktopPortal portal({{QStringLiteral("refuse"), QStringLiteral("Screenshot")}});
    CORVANE_REQUIRE_PORTAL(portal);
    ScreenshotPortalGrabber grabber(portal.connect());
    const auto refused = host_test::run(grabber.capture(1));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("refused"), std::string::npos) << refused.error();

    host_test::PrivateDBus emptyBus;
    ScreenshotPortalGrabber nowhere(emptyBus.connect());
    // With no portal on the bus, the grabber already reports this from display(), before any
    // capture is tried.
    EXPECT_FALSE(nowhere.display());
    EXPECT_FALSE(host_test::run(nowhere.capture(1)));
}

TEST(ScreenshotPortalGrabberTest, APortalTheBusStartsOnFirstUseIsOffered) {
    // The bus is given the portal's name as a service it could start, though none is running.
    host_test::PrivateDBus bus({QString::fromLatin1(PortalRequest::service)});
    ASSERT_FALSE(bus.address().isEmpty()) << "needs dbus-daemon";
    ScreenshotPortalGrabber grabber(bus.connect());
    EXPECT_TRUE(grabber.display());
    // This bus cannot start it: the capture then fails with the bus's reason, not a success.
    EXPECT_FALSE(host_test::run(grabber.capture(1)));
}

TEST(WaylandScreenRoutesTest, WithoutScreencopyTheScreenComesFromThePortalElseItSaysWhatIsMissing) {
    const PortalScreen screen(QSize(32, 24), Qt::darkMagenta);
    ASSERT_TRUE(screen.saved);
    FakeDesktopPortal portal({{QStringLiteral("screenshot"), screen.path()}});
    CORVANE_REQUIRE_PORTAL(portal);
    WaylandDisplay noCompositor("/nonexistent/wayland-socket");
    ScreencopyWindowGrabber screencopy(noCompositor);
    ScreenshotPortalGrabber screenshotPortal(portal.connect());
    WaylandScreenRoutes routes(screencopy, screenshotPortal);
    ASSERT_TRUE(routes.display());
    const auto grabbed = host_test::run(routes.capture(1));
    ASSERT_TRUE(grabbed) << grabbed.error();
    EXPECT_EQ(grabbed->image.size(), QSize(32, 24));
    // One recorded request shows that the picture came through the portal.
    EXPECT_EQ(portal.calls(QStringLiteral("Screenshot")).size(), 1u);

    host_test::PrivateDBus emptyBus;
    ScreenshotPortalGrabber noPortal(emptyBus.connect());
    // The same unconnected screencopy is paired with a bus that has no portal, so both routes are
    // out and the error has to name each of them.
    WaylandScreenRoutes nothing(screencopy, noPortal);
    const auto missing = nothing.display();
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("zwlr_screencopy_manager_v1"), std::string::npos) << missing.error();
    EXPECT_NE(missing.error().find("Screenshot portal"), std::string::npos) << missing.error();
    EXPECT_FALSE(host_test::run(nothing.capture(1)));
}

}  // namespace
}  // namespace corvane
