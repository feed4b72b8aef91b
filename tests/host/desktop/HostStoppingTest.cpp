// The built program on the test display stops when asked: by the status window's Quit, which
// stands in for the tray where the desktop has none, by Ctrl+C, SIGTERM and SIGHUP, with and
// without a tray; and it leaves its port free. Killed or crashed while typing, it leaves no key
// codes borrowed for good.

#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "host/server/PairingCodeStore.h"
#include "tests/host/shell/TrayHost.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/TestPhone.h"
#include "tests/host/support/WindowManagerCatchUp.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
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

// The program in a home of its own, serving a deck on a free port in test mode (its pairing code
// is the test's), shown on the test display or on none (its keys still reach the display).
class HostOnTheDesktop {
public:
    enum class Display { desktop, none };

    explicit HostOnTheDesktop(
        const QString& pages = QStringLiteral("pages:\n  - id: home\n    buttons:\n      - id: hello\n"),
        Display display = Display::desktop)
        : port_(freePort()) {
        home_.writeFile(".corvane/buttons.yaml",
                        QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\n").arg(port_).toUtf8() +
                            pages.toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", display == Display::desktop ? "xcb" : "offscreen");
        environment.remove("QT_LOGGING_RULES");
        program_.setProcessEnvironment(environment);
        program_.start(QStringLiteral(CORVANE_HOST_BINARY), {QStringLiteral("--test-mode")});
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
                   host_test::desktopWaitBound) &&
               waitUntil([&] { return !portIsFree(port_) || program_.state() == QProcess::NotRunning; },
                         host_test::desktopWaitBound) &&
               program_.state() == QProcess::Running;
    }
    // Only while it runs: a process id of 0 would signal the whole process group.
    void signal(int number) {
        const auto pid = static_cast<pid_t>(program_.processId());
        if (running() && pid > 0) ::kill(pid, number);
    }
    bool running() const { return program_.state() != QProcess::NotRunning; }
    void waitForEnd(std::chrono::milliseconds bound) {
        waitUntil([&] { return program_.state() == QProcess::NotRunning; }, bound);
    }
    // Ended by itself with status 0. A loaded machine can hold a sanitized host's way out up for
    // seconds; the bound is only there to fail a host that never ends.
    bool stoppedCleanly() {
        waitForEnd(host_test::desktopWaitBound);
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
            host_test::desktopWaitBound);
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
            ASSERT_TRUE(host_test::activateSettled(windows, window->id, host_test::desktopWaitBound));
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

// The key codes of the test display that carry no symbol at all: those a host may borrow.
int emptyKeyCodes() {
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    int empty = 0;
    if (!xcb_connection_has_error(xcb)) {
        const xcb_setup_t* setup = xcb_get_setup(xcb);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            xcb, xcb_get_keyboard_mapping(xcb, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int key = 0; key < count; ++key) {
                const xcb_keysym_t* own = syms + key * reply->keysyms_per_keycode;
                if (std::all_of(own, own + reply->keysyms_per_keycode, [](xcb_keysym_t sym) { return sym == 0; }))
                    ++empty;
            }
            std::free(reply);
        }
    }
    xcb_disconnect(xcb);
    return empty;
}

// More letters than there are spare key codes, none of them on the test display's layout, so
// that typing them borrows every spare key code; "è" is not among them.
QString lettersBeyondTheLayout(int count) {
    QString letters;
    for (char32_t codePoint = 0x100; letters.size() < count; ++codePoint) {
        const QString letter = QString::fromUcs4(&codePoint, 1);
        if (letter.front().isLetter()) letters += letter;
    }
    return letters;
}

TEST_F(HostStoppingTest, KeyCodesBorrowedForTypingGoBackOnACrashAndAfterAKillTheNextHostTakesThemBack) {
    const int spare = emptyKeyCodes();
    ASSERT_GT(spare, 0);
    const QString letters = lettersBeyondTheLayout(spare + 40);
    const QString deck = QStringLiteral(
                             "injection:\n  mode: keystrokes\n  plainText: true\n  appendNewline: false\n"
                             "  cooldownMs: 0\npages:\n  - id: home\n    buttons:\n"
                             "      - id: letters\n        prompt: '%1'\n"
                             "      - id: grave\n        prompt: '\u00e8'\n")
                             .arg(letters);
    host_test::LineEditProbe probe;
    ASSERT_TRUE(probe.start());
    const auto probeWindow = [&] {
        std::optional<DesktopWindow> found;
        waitUntil(
            [&] {
                for (const DesktopWindow& window : windows.windows())
                    if (window.title == "Corvane line edit probe") found = window;
                return found.has_value();
            },
            host_test::desktopWaitBound);
        return found;
    }();
    ASSERT_TRUE(probeWindow);
    ASSERT_TRUE(host_test::activateSettled(windows, probeWindow->id, host_test::desktopWaitBound));

    // Typing until every spare key code is borrowed, then stopping the host the given way.
    const auto typeAndStop = [&](int number) {
        probe.clear();
        HostOnTheDesktop host(deck, HostOnTheDesktop::Display::none);
        ASSERT_TRUE(host.waitUntilServing()) << host.log().toStdString();
        host_test::TestPhone phone(host.port());
        ASSERT_EQ(phone.authenticate(PairingCodeStore::defaultTestModeCode), (JSONObject{{"success", true}}));
        phone.request("client.execute", JSONObject{{"buttonId", "letters"}});
        ASSERT_TRUE(waitUntil([&] { return probe.text().size() > spare; }, host_test::desktopWaitBound))
            << host.log().toStdString();
        EXPECT_EQ(emptyKeyCodes(), 0);
        host.signal(number);
        host.waitForEnd(host_test::desktopWaitBound);
        EXPECT_FALSE(host.running());
    };

    // Quitting stops the typing and gives them back, and so does a crash on its way out. The
    // server may still be reading what the ended host sent last.
    for (const int number : {SIGTERM, SIGABRT}) {
        SCOPED_TRACE(number);
        typeAndStop(number);
        EXPECT_TRUE(waitUntil([&] { return emptyKeyCodes() == spare; }, host_test::desktopWaitBound))
            << emptyKeyCodes() << " of " << spare << " spare key codes are free";
    }

    // A kill cannot; the next host recognises them as a host's that is gone, takes them back
    // and types a letter its layout lacks.
    typeAndStop(SIGKILL);
    EXPECT_EQ(emptyKeyCodes(), 0);
    probe.clear();
    HostOnTheDesktop next(deck, HostOnTheDesktop::Display::none);
    ASSERT_TRUE(next.waitUntilServing()) << next.log().toStdString();
    host_test::TestPhone phone(next.port());
    ASSERT_EQ(phone.authenticate(PairingCodeStore::defaultTestModeCode), (JSONObject{{"success", true}}));
    EXPECT_EQ(host_test::resultOf(phone.response(phone.request("client.execute", JSONObject{{"buttonId", "grave"}}))),
              (JSONObject{{"buttonId", "grave"}, {"success", true}}));
    EXPECT_TRUE(probe.waitForText(QString::fromUtf8("\u00e8"))) << probe.text().toStdString();
    // And it gives back what it took, so the display is left as it was found (the server may
    // still be reading what the ended host sent last).
    next.signal(SIGTERM);
    EXPECT_TRUE(next.stoppedCleanly()) << next.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return emptyKeyCodes() == spare; }, host_test::desktopWaitBound))
        << emptyKeyCodes() << " of " << spare << " spare key codes are free";
}

}  // namespace
}  // namespace corvane
