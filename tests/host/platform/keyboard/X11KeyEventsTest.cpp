#include "host/platform/keyboard/X11KeyEvents.h"

#include "host/actions/KeyboardLane.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/BusyLoops.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LongText.h"
#include "tests/host/support/PrivateDesktop.h"
#include "tests/host/support/X11TestWindow.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtGlobal>

namespace corvane {
namespace {

using host_test::BusyLoops;

// Without an X display the keyboard says why, in the words a user can act on.
TEST(X11KeyEventsTest, WithoutADisplayTheReasonNamesIt) {
    const QByteArray display = qgetenv("DISPLAY");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    qunsetenv("DISPLAY");
    {
        const X11KeyEvents keys;
        EXPECT_FALSE(keys.isTrusted());
        EXPECT_EQ(keys.unavailableReason(),
                  "Corvane Host cannot send keyboard events: there is no X display (DISPLAY is not set). Start it "
                  "from a desktop session.");
    }
    qputenv("DISPLAY", ":9876");
    {
        const X11KeyEvents keys;
        EXPECT_FALSE(keys.isTrusted());
        EXPECT_EQ(keys.unavailableReason(),
                  "Corvane Host cannot send keyboard events: the X display named by DISPLAY cannot be opened.");
    }
    if (hadDisplay) qputenv("DISPLAY", display);
    else qunsetenv("DISPLAY");
}

TEST(X11KeyEventsTest, OnTheTestDisplayThereIsNoReason) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    const X11KeyEvents keys;
    EXPECT_TRUE(keys.isTrusted());
    EXPECT_EQ(keys.unavailableReason(), "");
    // The health check names the route.
    EXPECT_EQ(keys.route(), "X11/XTest");
}

// The host's DISPLAY for the test's length: X11KeyEvents and X11WindowLayer use the one it names.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const QString& display) : old_(qgetenv("DISPLAY")) { qputenv("DISPLAY", display.toUtf8()); }
    ~ScopedDisplay() { qputenv("DISPLAY", old_); }

private:
    QByteArray old_;
};

KeyboardLane::Typing typeThroughTheLane(KeyEvents& keys, const QString& text) {
    KeyboardLane lane(keys);
    return host_test::run([&]() -> QCoro::Task<KeyboardLane::Typing> {
        const auto turn = co_await lane.waitForTurn();
        co_return co_await lane.type(turn, KeyboardLane::characters(text));
    }());
}

bool activeWindowIs(X11WindowLayer& windows, const std::string& title) {
    const auto active = windows.activeWindow();
    return active && active->title == title;
}

// A text as varied as users' has far more symbols than an X server has spare key codes (19 on
// Xvfb): their mapping changes come a batch at a time, each once the window manager (openbox with
// its stock key bindings, grabbed anew at each change) handled the last. The text arrives whole
// and, right after it, the window manager maps and focuses a new window at once (one change per
// symbol kept it busy for a minute after 2,000 characters).
TEST(X11KeyEventsTest, AVariedTextArrivesWholeAndLeavesTheWindowManagerResponsive) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) GTEST_SKIP() << "needs xterm";
    host_test::PrivateDesktop desktop;
    ASSERT_FALSE(desktop.displayName().isEmpty());
    const ScopedDisplay display(desktop.displayName());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("typed"));
    QProcess terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    terminal.setProcessEnvironment(environment);
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-u8"), QStringLiteral("-T"), QStringLiteral("typed"),
                                             QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(file)});
    ASSERT_TRUE(terminal.waitForStarted());
    X11WindowLayer windows;
    ASSERT_TRUE(host_test::waitUntil([&] { return QFile::exists(file) && activeWindowIs(windows, "typed"); },
                                     host_test::desktopWaitBound));

    X11KeyEvents keys;
    const QString text = host_test::longText(2000);
    const BusyLoops load;
    const KeyboardLane::Typing typing = typeThroughTheLane(keys, text);
    ASSERT_TRUE(typing.complete) << typing.failure;
    const host_test::X11TestWindow next(desktop.displayName().toStdString(), "next", "Next", "next");
    EXPECT_TRUE(host_test::waitUntil([&] { return activeWindowIs(windows, "next"); }, std::chrono::seconds{1}));
    QFile typed(file);
    EXPECT_TRUE(
        host_test::waitUntil([&] { return typed.size() >= text.toUtf8().size(); }, host_test::desktopWaitBound));
    ASSERT_TRUE(typed.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(typed.readAll()), text);
    terminal.kill();
    terminal.waitForFinished();
}

// With no window focused the keys would go nowhere: the press fails and says so.
TEST(X11KeyEventsTest, ATextWithNoFocusedWindowFailsWithTheReason) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::PrivateDesktop desktop;
    ASSERT_FALSE(desktop.displayName().isEmpty());
    const ScopedDisplay display(desktop.displayName());
    X11KeyEvents keys;
    const KeyboardLane::Typing typing = typeThroughTheLane(keys, QStringLiteral("ls\n"));
    EXPECT_FALSE(typing.complete);
    EXPECT_EQ(typing.typed, 0);
    EXPECT_EQ(typing.failure, "X11/XTest: no window has the keyboard focus.");
}

}  // namespace
}  // namespace corvane
