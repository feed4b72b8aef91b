// The built program started in a Wayland session (no X server: the compositor runs no
// XWayland): its own window is a native Wayland window, a phone's press pastes into another
// program's window through the compositor, its tray icon is a StatusNotifierItem, and on a
// desktop without a virtual keyboard the user approves its keyboard once.

#include "host/app/HostSettings.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/server/PairingCodeStore.h"

#include "tests/host/support/DBusMockService.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeDesktopPortal.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/TestCompositor.h"
#include "tests/host/support/TestPhone.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusMetaType>
#include <QtNetwork/QTcpServer>

namespace corvane {
namespace {

using host_test::TestCompositor;
using host_test::waitUntil;

std::uint16_t unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// A deck served on `port` whose one button pastes `text`.
QByteArray deckPasting(std::uint16_t port, const QString& text) {
    return QStringLiteral(
               "version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\n"
               "pages:\n  - id: home\n    buttons:\n      - id: greet\n        prompt: \"%2\"\n")
        .arg(port)
        .arg(text)
        .toUtf8();
}

// The environment of a Wayland session on `waylandDisplay` whose session bus is `bus`.
QProcessEnvironment waylandSession(const QString& waylandDisplay, const QString& bus) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("QT_LOGGING_RULES");
    environment.insert("WAYLAND_DISPLAY", waylandDisplay);
    environment.insert("XDG_SESSION_TYPE", "wayland");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    return environment;
}

// The built program in test mode, stopped as a user stops it when the object is destroyed.
class HostProgram {
public:
    explicit HostProgram(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(CORVANE_HOST_BINARY), {QStringLiteral("--test-mode")});
        process_.waitForStarted(host_test::desktopWaitBoundMs);
    }
    ~HostProgram() { stop(); }
    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    std::string errors() { return process_.readAllStandardError().toStdString(); }
    // Waits until the program ended by itself; its exit code, or -1.
    int waitForExit() {
        if (!waitUntil([&] { return !running(); }, host_test::desktopWaitBound)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void stop() {
        if (!running()) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

// A phone paired with the program on `port`, which presses the deck's button; the press's answer.
JSONObject pressGreet(std::uint16_t port) {
    host_test::TestPhone phone(port);
    if (!phone.connected()) return {{"connected", false}};
    if (phone.authenticate(PairingCodeStore::defaultTestModeCode) != JSONObject{{"success", true}})
        return {{"authenticated", false}};
    return host_test::resultOf(phone.response(phone.request("client.execute", JSONObject{{"buttonId", "greet"}})));
}

TEST(HostProgramWaylandTest, ItsWindowIsAWaylandWindowAndAPressPastesIntoAnotherProgram) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    WaylandDisplay display(TestCompositor::socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer windows(display);

    host_test::TemporaryHome home;
    const std::uint16_t port = unusedPort();
    home.writeFile(".corvane/buttons.yaml", deckPasting(port, QStringLiteral("Grüße 👋")));
    // No tray to show in: the status window stands in for it.
    HostProgram host(waylandSession(TestCompositor::socket(), "unix:path=/nonexistent/corvane-test-bus"));

    ASSERT_TRUE(waitUntil(
        [&] {
            for (const DesktopWindow& window : windows.windows())
                if (window.title == "Corvane Host" && window.appId == "dev.corvane.host") return true;
            return !host.running();
        },
        host_test::desktopWaitBound))
        << "the status window did not show";
    ASSERT_TRUE(host.running()) << host.errors();

    host_test::LineEditProbe field;
    ASSERT_TRUE(field.start(TestCompositor::socket()));
    EXPECT_EQ(pressGreet(port), (JSONObject{{"buttonId", "greet"}, {"success", true}}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("Grüße 👋"))) << field.text().toStdString();
}

// The labels of a dbusmenu layout's items, depth first.
void collectLabels(const QDBusArgument& item, QStringList& labels, std::map<QString, int>& ids) {
    int id = 0;
    QVariantMap properties;
    item.beginStructure();
    item >> id >> properties;
    const QString label = properties.value(QStringLiteral("label")).toString();
    if (!label.isEmpty()) {
        labels.append(label);
        ids[label] = id;
    }
    item.beginArray();
    while (!item.atEnd()) {
        QDBusVariant child;
        item >> child;
        collectLabels(child.variant().value<QDBusArgument>(), labels, ids);
    }
    item.endArray();
    item.endStructure();
}

TEST(HostProgramWaylandTest, ItsTrayIconIsAStatusNotifierItemWhoseMenuWorks) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    host_test::DBusMockService tray(QStringLiteral(CORVANE_TRAY_TEMPLATE),
                                    QStringLiteral("org.kde.StatusNotifierWatcher"),
                                    QStringLiteral("/StatusNotifierWatcher"));
    if (!tray.running()) GTEST_SKIP() << "needs python3-dbusmock and dbus-daemon";
    host_test::TemporaryHome home;
    home.writeFile(".corvane/buttons.yaml", deckPasting(unusedPort(), QStringLiteral("hi")));
    HostProgram host(waylandSession(TestCompositor::socket(), tray.address()));

    ASSERT_TRUE(tray.waitForCall(QStringLiteral("RegisterStatusNotifierItem"))) << host.errors();
    const QString item = tray.calls(QStringLiteral("RegisterStatusNotifierItem")).at(0).value(0).toString();
    QDBusConnection bus = tray.connect();
    QDBusMessage get =
        QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem")});
    const QDBusMessage properties = bus.call(get, QDBus::Block, 10000);
    ASSERT_EQ(properties.type(), QDBusMessage::ReplyMessage) << properties.errorMessage().toStdString();
    QVariantMap itemProperties;
    properties.arguments().value(0).value<QDBusArgument>() >> itemProperties;
    EXPECT_EQ(itemProperties.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    const QString menuPath = itemProperties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());

    // The tray's menu is the host's, through dbusmenu, read as a tray reads it when the user
    // opens it; its Quit ends the host. The host rebuilds the menu when its state changes: a
    // click that raced with that lands on an item that is gone, and is made again.
    const auto menuCall = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(item, menuPath, QStringLiteral("com.canonical.dbusmenu"), method);
        call.setArguments(arguments);
        return bus.call(call, QDBus::Block, 10000);
    };
    bool quitClicked = false;
    for (int attempt = 0; attempt < 5 && host.running(); ++attempt) {
        menuCall(QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QStringList labels;
        std::map<QString, int> ids;
        collectLabels(reply.arguments().value(1).value<QDBusArgument>(), labels, ids);
        ASSERT_TRUE(ids.contains(QStringLiteral("Quit"))) << labels.join(QStringLiteral(" | ")).toStdString();
        for (const char* label : {"Reload Config", "Health Check...", "Show Pairing QR Code"})
            EXPECT_TRUE(labels.contains(QLatin1String(label))) << label;
        menuCall(QStringLiteral("Event"), {ids.at(QStringLiteral("Quit")), QStringLiteral("clicked"),
                                           QVariant::fromValue(QDBusVariant(QString())), 0u});
        quitClicked = waitUntil([&] { return !host.running(); }, std::chrono::seconds{10});
    }
    EXPECT_TRUE(quitClicked);
    EXPECT_EQ(host.waitForExit(), 0) << host.errors();
}

// The RemoteDesktop portal's restore token the host saved in the settings file of `home`.
// QSettings keeps what this process last read of a path and reads it again only when the
// file's size or time changed, and a read that meets the host replacing the file can record the
// new file's size and time with the contents of the one it replaced, and never see the token.
// So each look reads a copy of the file under a path this process has never read.
QString savedRestoreToken(const host_test::TemporaryHome& home) {
    const QString settingsFile = home.filePath(QStringLiteral(".config/Corvane/Corvane Host.conf"));
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("settings.conf"));
    if (!folder.isValid() || !QFile::copy(settingsFile, copy)) return {};
    return QSettings(copy, QSettings::IniFormat)
        .value(QLatin1String(HostSettings::remoteDesktopRestoreTokenKey))
        .toString();
}

TEST(HostProgramWaylandTest, TheKeyboardTheUserApprovedOnceIsRestoredAtTheNextStartWithoutAsking) {
    // A desktop whose compositor offers no virtual keyboard (GNOME, KDE Plasma): keys go
    // through the RemoteDesktop portal, whose approval the host keeps in its settings.
    host_test::FakeDesktopPortal portal({{QStringLiteral("token"), QStringLiteral("first-token")}});
    if (!portal.running()) GTEST_SKIP() << "needs python3-dbusmock and dbus-daemon";
    host_test::TemporaryHome home;
    const std::uint16_t port = unusedPort();
    home.writeFile(".corvane/buttons.yaml", deckPasting(port, QStringLiteral("hé")));
    QProcessEnvironment session = waylandSession(QStringLiteral("corvane-no-compositor"), portal.address());
    session.insert("QT_QPA_PLATFORM", "offscreen");
    const auto started = [&portal] { return portal.calls(QStringLiteral("Start")).size(); };

    {
        HostProgram first(session);
        ASSERT_TRUE(waitUntil([&] { return started() == 1 || !first.running(); }, host_test::desktopWaitBound))
            << first.errors();
        ASSERT_TRUE(waitUntil([&] { return savedRestoreToken(home) == "first-token"; }, host_test::desktopWaitBound))
            << savedRestoreToken(home).toStdString() << first.errors();
    }
    EXPECT_EQ(portal.approvalsAsked(), 1u);

    HostProgram second(session);
    ASSERT_TRUE(waitUntil([&] { return started() == 2 || !second.running(); }, host_test::desktopWaitBound))
        << second.errors();
    const auto selected = portal.calls(QStringLiteral("SelectDevices"));
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1].value(1).toMap().value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("first-token"));
    EXPECT_EQ(portal.approvalsAsked(), 1u);
    // The restored session types (no clipboard route: the paste is typed), and its new
    // token replaces the used one.
    EXPECT_EQ(pressGreet(port), (JSONObject{{"buttonId", "greet"}, {"success", true}}));
    std::vector<int> pressed;
    for (const QVariantList& call : portal.calls(QStringLiteral("NotifyKeyboardKeysym")))
        if (call.value(3).toUInt() == 1) pressed.push_back(call.value(2).toInt());
    EXPECT_EQ(pressed, (std::vector<int>{'h', 0xe9}));
    EXPECT_TRUE(waitUntil([&] { return savedRestoreToken(home) == "first-token-2"; }, host_test::desktopWaitBound))
        << savedRestoreToken(home).toStdString();
}

}  // namespace
}  // namespace corvane
