// The built program started in a Wayland session (no X server: the compositor runs no
// XWayland): its own window is a native Wayland window, and a phone's press pastes into another
// program's window through the compositor.

#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/server/PairingCodeStore.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/TestCompositor.h"
#include "tests/host/support/TestPhone.h"

#include <gtest/gtest.h>
#include <QtCore/QProcess>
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

TEST(HostProgramWaylandTest, ItsWindowIsAWaylandWindowAndAPressPastesIntoAnotherProgram) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    WaylandDisplay display(TestCompositor::socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer windows(display);

    host_test::TemporaryHome home;
    const std::uint16_t port = unusedPort();
    home.writeFile(".corvane/buttons.yaml", QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\n"
                                                           "pages:\n  - id: home\n    buttons:\n      - id: greet\n"
                                                           "        prompt: \"Grüße 👋\"\n")
                                                .arg(port)
                                                .toUtf8());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("QT_LOGGING_RULES");
    environment.insert("WAYLAND_DISPLAY", TestCompositor::socket());
    environment.insert("XDG_SESSION_TYPE", "wayland");
    // No tray to show in: the status window stands in for it.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(CORVANE_HOST_BINARY), {QStringLiteral("--test-mode")});
    const auto stop = qScopeGuard([&host] {
        host.terminate();
        if (!host.waitForFinished(10000)) host.kill();
        host.waitForFinished(5000);
    });

    ASSERT_TRUE(waitUntil([&] {
        for (const DesktopWindow& window : windows.windows())
            if (window.title == "Corvane Host" && window.appId == "dev.corvane.host") return true;
        return host.state() == QProcess::NotRunning;
    })) << "the status window did not show";
    ASSERT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();

    host_test::LineEditProbe field;
    ASSERT_TRUE(field.start(TestCompositor::socket()));
    host_test::TestPhone phone(port);
    ASSERT_TRUE(phone.connected());
    ASSERT_EQ(phone.authenticate(PairingCodeStore::defaultTestModeCode), (JSONObject{{"success", true}}));
    EXPECT_EQ(host_test::resultOf(phone.response(phone.request("client.execute", JSONObject{{"buttonId", "greet"}}))),
              (JSONObject{{"buttonId", "greet"}, {"success", true}}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("Grüße 👋"))) << field.text().toStdString();
}

}  // namespace
}  // namespace corvane
