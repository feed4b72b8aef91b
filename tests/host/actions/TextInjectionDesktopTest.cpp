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

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;

ButtonConfig inject(const QString& prompt) {
    ButtonConfig button;
    button.id = "desk";
    button.prompt = prompt.toStdString();
    return button;
}

// One test, because the keyboard focus and the keyboard mapping are the display's, not ours.
TEST(TextInjectionDesktopTest, TypesAndPastesIntoAnotherProgram) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::LineEditProbe probe;
    ASSERT_TRUE(probe.start());

    // The probe has the keyboard focus; the window manager makes it the active window too (it
    // may have mapped the probe while still starting up).
    X11WindowLayer windows;
    const std::string title = "Corvane line edit probe";
    std::optional<DesktopWindow> probeWindow;
    ASSERT_TRUE(host_test::waitUntil([&] {
        const auto listed = windows.windows();
        const auto found = std::ranges::find(listed, title, &DesktopWindow::title);
        if (found != listed.end()) probeWindow = *found;
        return probeWindow.has_value();
    }));
    EXPECT_TRUE(windows.activate(probeWindow->id));
    EXPECT_TRUE(host_test::waitUntil([&] { return windows.activeWindow() == probeWindow; }));

    X11KeyEvents keys;
    ASSERT_TRUE(keys.isTrusted());
    QtClipboard clipboard;
    SystemClock clock;
    KeyboardLane lane(keys);
    ClipboardInjector clipboardInjector(clipboard, windows, lane, clock);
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
    // Half a second later the user's contents, with their private format, are back.
    EXPECT_TRUE(host_test::waitUntil([&] { return !clipboardInjector.restorePending(); }, 5s));
    const auto restored = probe.clipboard();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->first, QStringLiteral("the user's words"));
    EXPECT_EQ(restored->second, "probe-data");

    // Contents another program puts on the clipboard before the restore are left alone.
    probe.clear();
    ASSERT_TRUE(run(injector.injectViaClipboard("second paste", true)));
    EXPECT_TRUE(probe.waitForText(QStringLiteral("second paste")));
    ASSERT_TRUE(probe.setClipboard(QStringLiteral("copied meanwhile")));
    EXPECT_TRUE(host_test::waitUntil([&] { return !clipboardInjector.restorePending(); }, 5s));
    const auto kept = probe.clipboard();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->first, QStringLiteral("copied meanwhile"));
}

}  // namespace
}  // namespace corvane
