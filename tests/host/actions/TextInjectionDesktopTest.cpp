// Typing and pasting into a line edit of another program on the test X server, with the Linux
// keyboard, clipboard and window layer.

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/TextInjector.h"
#include "host/platform/clipboard/QtClipboard.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/WindowManagerCatchUp.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <thread>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;

bool onTestDesktop() { return !qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"); }

// The window with the title, once the window manager lists it, made the active one.
std::optional<DesktopWindow> activeWindowTitled(X11WindowLayer& windows, const std::string& title) {
    // A program starting on a busy machine may take a while to show its window.
    std::optional<DesktopWindow> found;
    if (!host_test::waitUntil(
            [&] {
                const auto listed = windows.windows();
                const auto match = std::ranges::find(listed, title, &DesktopWindow::title);
                if (match != listed.end()) found = *match;
                return found.has_value();
            },
            host_test::desktopWaitBound))
        return std::nullopt;
    if (!host_test::activateSettled(windows, found->id, host_test::desktopWaitBound)) return std::nullopt;
    return found;
}

// The pieces of the host that paste, over the test display's keyboard, clipboards and windows.
struct DesktopPaste {
    X11WindowLayer windows;
    X11KeyEvents keys;
    QtClipboard clipboard;
    QtClipboard selection{QClipboard::Selection};
    SystemClock clock;
    KeyboardLane lane{keys};
    ClipboardInjector clipboardInjector{clipboard, selection, windows, lane, clock};
    TextInjector injector{lane, clipboardInjector};
};

ButtonConfig inject(const QString& prompt) {
    ButtonConfig button;
    button.id = "desk";
    button.prompt = prompt.toStdString();
    return button;
}

// One test, because the keyboard focus and the keyboard mapping are the display's, not ours.
TEST(TextInjectionDesktopTest, TypesAndPastesIntoAnotherProgram) {
    if (!onTestDesktop()) GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::LineEditProbe probe;
    ASSERT_TRUE(probe.start());

    // The probe has the keyboard focus; the window manager makes it the active window too (it
    // may have mapped the probe while still starting up).
    X11WindowLayer windows;
    ASSERT_TRUE(activeWindowTitled(windows, "Corvane line edit probe"));

    X11KeyEvents keys;
    ASSERT_TRUE(keys.isTrusted());
    QtClipboard clipboard;
    QtClipboard selection(QClipboard::Selection);
    SystemClock clock;
    KeyboardLane lane(keys);
    ClipboardInjector clipboardInjector(clipboard, selection, windows, lane, clock);
    TextInjector injector(lane, clipboardInjector);
    const InjectionConfig typing(InjectionMode::keystrokes, true, false, 0);

    for (const QString& text : {QStringLiteral("Hello, World! (1+2=3) ~/path_{x}"),
                                QString::fromUtf8("Gr\u00fc\u00dfe, caf\u00e9 \u2014 se\u00f1or \u20ac5"),
                                QString::fromUtf8("ok \U0001F642\U0001F44D\U0001F3FD e\u0301")}) {
        SCOPED_TRACE(text.toStdString());
        probe.clear();
        ASSERT_TRUE(run(injector.executeTextInjection(inject(text), typing, {})));
        EXPECT_TRUE(probe.waitForText(text)) << "typed: " << probe.text().toStdString();
    }

    probe.clear();
    ASSERT_TRUE(probe.setClipboard(QStringLiteral("the user's words")));
    const QString pasted = QString::fromUtf8("pasted \u2713 text");
    ASSERT_TRUE(run(injector.injectViaClipboard(pasted.toStdString(), true)));
    EXPECT_TRUE(probe.waitForText(pasted)) << "pasted: " << probe.text().toStdString();
    // Once the probe has taken the text, the user's contents, with their private format, come back.
    EXPECT_TRUE(host_test::waitUntil([&] { return !clipboardInjector.restorePending(); }, host_test::desktopWaitBound));
    const auto restored = probe.clipboard();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->first, QStringLiteral("the user's words"));
    EXPECT_EQ(restored->second, "probe-data");

    // Contents another program puts on the clipboard before the restore are left alone.
    probe.clear();
    ASSERT_TRUE(run(injector.injectViaClipboard("second paste", true)));
    EXPECT_TRUE(probe.waitForText(QStringLiteral("second paste")));
    ASSERT_TRUE(probe.setClipboard(QStringLiteral("copied meanwhile")));
    EXPECT_TRUE(host_test::waitUntil([&] { return !clipboardInjector.restorePending(); }, host_test::desktopWaitBound));
    const auto kept = probe.clipboard();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->first, QStringLiteral("copied meanwhile"));
}

TEST(TextInjectionDesktopTest, APasteHoldsWhenTheHostStallsRightAfterIt) {
    if (!onTestDesktop()) GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::LineEditProbe probe;
    ASSERT_TRUE(probe.start());
    DesktopPaste desk;
    ASSERT_TRUE(activeWindowTitled(desk.windows, "Corvane line edit probe"));
    ASSERT_TRUE(probe.setClipboard(QStringLiteral("the user's words")));

    ASSERT_TRUE(run(desk.injector.injectViaClipboard("the answer", true)));
    // The event loop stalls for a second, as a blocking call after the paste would make it: the
    // probe's request for the text waits meanwhile.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(probe.waitForText(QStringLiteral("the answer"))) << "pasted: " << probe.text().toStdString();
    EXPECT_TRUE(
        host_test::waitUntil([&] { return !desk.clipboardInjector.restorePending(); }, host_test::desktopWaitBound));
    const auto restored = probe.clipboard();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->first, QStringLiteral("the user's words"));
}

// A terminal of the xterm family whose shell writes the line it reads to a file.
struct TerminalUnderTest {
    const char* program;
    QStringList titleOption;
};

TEST(TextInjectionDesktopTest, TheXtermFamilyReceivesThePasteAndTheReturnAfterIt) {
    if (!onTestDesktop()) GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    const QString text = QString::fromUtf8("echo 'gr\u00fc\u00dfe, caf\u00e9' $HOME \u20ac5");
    const TerminalUnderTest terminals[] = {
        {"xterm", {QStringLiteral("-T")}},
        {"urxvt", {QStringLiteral("-title")}},
        {"st", {QStringLiteral("-t")}},
    };
    int tried = 0;
    for (const TerminalUnderTest& terminal : terminals) {
        SCOPED_TRACE(terminal.program);
        if (QStandardPaths::findExecutable(QString::fromLatin1(terminal.program)).isEmpty()) continue;
        ++tried;
        QTemporaryDir folder;
        const QString line = folder.filePath(QStringLiteral("line"));
        const QString title = QStringLiteral("Corvane paste into %1").arg(QString::fromLatin1(terminal.program));
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        shell.setProcessEnvironment(environment);
        shell.start(QString::fromLatin1(terminal.program),
                    terminal.titleOption +
                        QStringList{title, QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("IFS= read -r line && printf %s \"$line\" > \"$0\""), line});
        ASSERT_TRUE(shell.waitForStarted());
        DesktopPaste desk;
        ASSERT_TRUE(activeWindowTitled(desk.windows, title.toStdString()));

        ASSERT_TRUE(run(desk.injector.injectViaClipboard(text.toStdString(), true, true)));
        EXPECT_TRUE(
            host_test::waitUntil([&] { return shell.state() == QProcess::NotRunning; }, host_test::desktopWaitBound));
        QFile written(line);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(written.readAll()), text);
        if (shell.state() != QProcess::NotRunning) shell.kill();
        shell.waitForFinished();
    }
    if (tried == 0) GTEST_SKIP() << "no terminal of the xterm family is installed";
}

}  // namespace
}  // namespace corvane
