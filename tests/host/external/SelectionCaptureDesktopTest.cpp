// The selection of another program on the test X server, through its PRIMARY selection or
// by copying, with the Linux window layer, clipboard and key events.

#include "host/external/SelectionCaptureService.h"
#include "host/platform/clipboard/QtClipboard.h"
#include "host/platform/clipboard/X11PrimarySelection.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/WindowManagerCatchUp.h"
#include "tests/host/support/WindowProbe.h"

#include <gtest/gtest.h>
#include <QtCore/QElapsedTimer>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;

class SelectionCaptureDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
            GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
        ASSERT_TRUE(keys.isTrusted());
    }

    QCoro::Task<bool> press(KeyCombination combination) {
        ++presses;
        co_return keys.postKey(combination);
    }

    // A line edit window of the probe with the text, made the active window.
    bool showEdit(host_test::WindowProbe& probe, const QString& text) {
        const auto edit = probe.edit("edit", text);
        if (!edit) return false;
        return host_test::activateSettled(windows, *edit, host_test::desktopWaitBound);
    }

    // The probe holds the clipboard with the text, and our clipboard has noticed the change
    // (else noticing it later would look like the copy).
    bool setUsersClipboard(host_test::WindowProbe& probe, const QString& text) {
        const std::uint64_t before = clipboard.changeCount();
        return probe.setClipboard(text) &&
               host_test::waitUntil([&] { return clipboard.changeCount() != before; }, host_test::desktopWaitBound);
    }

    X11WindowLayer windows;
    SystemClock clock;
    X11PrimarySelection primary{clock};
    QtClipboard clipboard;
    X11KeyEvents keys;
    int presses = 0;
    SelectionCaptureService service{windows, primary, clipboard,
                                    [this](KeyCombination combination) { return press(combination); }, clock};
};

TEST_F(SelectionCaptureDesktopTest, TheFrontApplicationsSelectionComesAsItIs) {
    host_test::WindowProbe front;
    ASSERT_TRUE(front.start());
    const QString text = QString::fromUtf8("  the selected words \u00e9  ");
    ASSERT_TRUE(showEdit(front, text));
    ASSERT_TRUE(front.select("edit", 0, static_cast<int>(text.size())));
    EXPECT_EQ(run(service.captureSelectedText()), text.toStdString());
    EXPECT_EQ(presses, 0);
}

TEST_F(SelectionCaptureDesktopTest, AnotherApplicationsSelectionIsIgnoredAndNothingSelectedIsAbsent) {
    host_test::WindowProbe passwords;
    host_test::WindowProbe front;
    ASSERT_TRUE(passwords.start() && front.start());
    ASSERT_TRUE(passwords.holdPrimary(QStringLiteral("hunter2")));
    ASSERT_TRUE(showEdit(front, QStringLiteral("nothing is selected here")));
    ASSERT_TRUE(setUsersClipboard(front, QStringLiteral("the user's words")));

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(run(service.captureSelectedText()), std::nullopt);
    // Ctrl+C was pressed and the clipboard watched for half a second (and not until some far
    // later time out, within a bound a busy machine keeps to).
    EXPECT_EQ(presses, 1);
    EXPECT_GE(elapsed.elapsed(), 480);
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_EQ(front.clipboard(), std::pair(QStringLiteral("the user's words"), QByteArray("probe-data")));
}

TEST_F(SelectionCaptureDesktopTest, TheCopyPathRestoresEveryClipboardFormat) {
    host_test::WindowProbe front;
    ASSERT_TRUE(front.start());
    ASSERT_TRUE(showEdit(front, QStringLiteral("copy these words")));
    ASSERT_TRUE(setUsersClipboard(front, QString::fromUtf8("the user's words \u2713")));
    ASSERT_TRUE(front.select("edit", 5, 5));

    EXPECT_EQ(run(service.selectedTextViaCopy()), "these");
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(front.clipboard(), std::pair(QString::fromUtf8("the user's words \u2713"), QByteArray("probe-data")));
}

TEST_F(SelectionCaptureDesktopTest, ATerminalGetsNoCtrlC) {
    host_test::WindowProbe terminal;
    ASSERT_TRUE(terminal.start({QStringLiteral("-name"), QStringLiteral("xterm")}));
    ASSERT_TRUE(showEdit(terminal, QStringLiteral("sleep 100")));
    ASSERT_TRUE(terminal.select("edit", 0, 5));
    EXPECT_EQ(run(service.selectedTextViaCopy()), std::nullopt);
    EXPECT_EQ(presses, 0);
    // What is selected in it comes from its PRIMARY selection.
    EXPECT_EQ(run(service.captureSelectedText()), "sleep");
}

}  // namespace
}  // namespace corvane
