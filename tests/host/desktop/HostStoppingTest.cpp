// The built program on the test display stops when asked: by the status window's Quit, which
// stands in for the tray where the desktop has none, by Ctrl+C, SIGTERM and SIGHUP, with and
// without a tray; and it leaves its port free.

#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/shell/TrayHost.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>

#include <csignal>
#include <optional>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::waitUntil;

// A port no one listens on right now.
std::uint16_t freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

bool portIsFree(std::uint16_t port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

// The program in a home of its own, serving a deck on a free port, shown on the test display.
class HostOnTheDesktop {
public:
    HostOnTheDesktop() : port_(freePort()) {
        home_.writeFile(".corvane/buttons.yaml",
                        QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n"
                                       "  - id: home\n    buttons:\n      - id: hello\n")
                            .arg(port_)
                            .toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("QT_LOGGING_RULES");
        program_.setProcessEnvironment(environment);
        program_.start(QStringLiteral(CORVANE_HOST_BINARY), {});
    }
    ~HostOnTheDesktop() {
        if (program_.state() == QProcess::NotRunning) return;
        program_.kill();
        program_.waitForFinished(5000);
    }
    HostOnTheDesktop(const HostOnTheDesktop&) = delete;
    HostOnTheDesktop& operator=(const HostOnTheDesktop&) = delete;

    // Started up and listening on its port.
    bool waitUntilServing() {
        return waitUntil(
                   [&] {
                       output_ += QString::fromUtf8(program_.readAllStandardOutput());
                       return output_.contains("press Ctrl+C to stop") || program_.state() == QProcess::NotRunning;
                   },
                   20s) &&
               waitUntil([&] { return !portIsFree(port_) || program_.state() == QProcess::NotRunning; }) &&
               program_.state() == QProcess::Running;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(program_.processId()), number); }
    bool running() const { return program_.state() != QProcess::NotRunning; }
    void waitForEnd(std::chrono::milliseconds bound) {
        waitUntil([&] { return program_.state() == QProcess::NotRunning; }, bound);
    }
    // Ended by itself with status 0, within a generous bound.
    bool stoppedCleanly() {
        waitForEnd(10s);
        return program_.state() == QProcess::NotRunning && program_.exitStatus() == QProcess::NormalExit &&
               program_.exitCode() == 0;
    }
    std::uint16_t port() const { return port_; }
    QString log() { return QString::fromUtf8(program_.readAllStandardError()); }

private:
    host_test::TemporaryHome home_;
    std::uint16_t port_;
    QProcess program_;
    QString output_;
};

class HostStoppingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
            GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    }

    // The host's status window, once the window manager lists it.
    std::optional<DesktopWindow> statusWindow() {
        std::optional<DesktopWindow> found;
        waitUntil(
            [&] {
                for (const DesktopWindow& window : windows.windows())
                    if (window.title == "Corvane Host") found = window;
                return found.has_value();
            },
            20s);
        return found;
    }

    X11WindowLayer windows;
};

TEST_F(HostStoppingTest, WithoutATrayQuitAndEverySignalStopTheHostAndFreeItsPort) {
    const int signals[] = {0, SIGINT, SIGTERM, SIGHUP};
    for (const int number : signals) {
        SCOPED_TRACE(number == 0 ? "Quit" : "signal " + std::to_string(number));
        HostOnTheDesktop host;
        ASSERT_TRUE(host.waitUntilServing()) << host.log().toStdString();
        const auto window = statusWindow();
        ASSERT_TRUE(window) << "the status window stands in for the tray";
        if (number == 0) {
            // The window's Quit, by its shortcut. Keys that come while the window manager still
            // hands the window the focus are lost, so they are pressed again until it stops.
            X11KeyEvents keys;
            ASSERT_TRUE(waitUntil([&] {
                if (const auto active = windows.activeWindow(); active && active->id == window->id) return true;
                windows.activate(window->id);
                return false;
            }));
            for (int attempt = 0; attempt < 5 && host.running(); ++attempt) {
                ASSERT_TRUE(keys.postKey({12, ModifierFlag::control}));
                host.waitForEnd(2s);
            }
        } else {
            host.signal(number);
        }
        EXPECT_TRUE(host.stoppedCleanly()) << host.log().toStdString();
        EXPECT_TRUE(portIsFree(host.port()));
    }
}

TEST_F(HostStoppingTest, WithATraySignalsStopTheHost) {
    host_test::TrayHost tray;
    ASSERT_TRUE(tray.waitUntilReady());
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        HostOnTheDesktop host;
        ASSERT_TRUE(host.waitUntilServing()) << host.log().toStdString();
        host.signal(number);
        EXPECT_TRUE(host.stoppedCleanly()) << host.log().toStdString();
        EXPECT_TRUE(portIsFree(host.port()));
    }
}

}  // namespace
}  // namespace corvane
