/*
 * Checks that text pasted through the clipboard reaches the target and that the user's earlier
 * contents come back afterwards. The tests play the other programs on a simulated desk, writing
 * and fetching contents and advancing the clock between comparisons. A fetch of the pasted text
 * starts a 500 ms wait, each further fetch starts it again, and without a fetch the restore comes
 * after five seconds. Another program's write in the meantime cancels the restore.
 */
#include "host/platform/keyboard/PasteShortcut.h"
#include "tests/host/actions/SimulatedKeyboardDesk.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;

class ClipboardInjectorTest : public ::testing::Test {
protected:
    ActionOutcome paste(const std::string& text) { return run(desk.injector.injectViaClipboard(text, true)); }

    host_test::SimulatedKeyboardDesk desk;
    // The image bytes contain a zero, so their length of 6 is given; otherwise the array would end
    // after "PNG" and the restore would not be tested with binary data.
    const ClipboardSnapshot users{{{QStringLiteral("text/plain"), "mine"},
                                   {QStringLiteral("text/html"), "<b>mine</b>"},
                                   {QStringLiteral("image/png"), QByteArray("\x89PNG\0\1", 6)}}};
};

TEST_F(ClipboardInjectorTest, RestoresEveryFormatHalfASecondAfterThePasteFetchedTheText) {
    desk.clipboard.writeByOtherProgram(users);
    ASSERT_TRUE(paste("prompt"));
    // However long the window takes to handle the keys, the text waits for it.
    desk.clock.advance(3s);
    // Three seconds is still within the five-second wait for a first fetch. This fetch starts the
    // half second, so the restore is due at 3.5 s.
    EXPECT_EQ(desk.clipboard.fetchByOtherProgram(), host_test::SimulatedKeyboardDesk::text("prompt"));
    desk.clock.advance(499ms);
    EXPECT_EQ(desk.clipboard.data("text/plain"), "prompt");
    desk.clock.advance(1ms);
    EXPECT_EQ(desk.clipboard.contents(), users);
    EXPECT_FALSE(desk.clipboardInjector.restorePending());
}

TEST_F(ClipboardInjectorTest, EachFetchPutsTheRestoreOffAndWithoutOneItComesAfterFiveSeconds) {
    desk.clipboard.writeByOtherProgram(users);
    ASSERT_TRUE(paste("prompt"));
    desk.clipboard.fetchByOtherProgram();
    desk.clock.advance(400ms);
    desk.clipboard.fetchByOtherProgram();  // a second format
    // The second fetch, at 400 ms, moved the restore from 500 to 900 ms. The text is therefore
    // still there at 800 ms and gone 100 ms later.
    desk.clock.advance(400ms);
    EXPECT_EQ(desk.clipboard.data("text/plain"), "prompt");
    desk.clock.advance(100ms);
    EXPECT_EQ(desk.clipboard.contents(), users);

    ASSERT_TRUE(paste("ignored"));
    desk.clock.advance(4999ms);
    EXPECT_EQ(desk.clipboard.data("text/plain"), "ignored");
    desk.clock.advance(1ms);
    EXPECT_EQ(desk.clipboard.contents(), users);
}

TEST_F(ClipboardInjectorTest, OverlappingPastesRestoreTheUsersContentsOnceAfterTheLast) {
    desk.clipboard.writeByOtherProgram(users);
    ASSERT_TRUE(paste("first"));
    desk.clipboard.fetchByOtherProgram();
    desk.clock.advance(300ms);
    // This paste finds "first" on the clipboard but must keep the snapshot of the user's contents.
    // Its fetch at 300 ms puts the restore at 800 ms.
    ASSERT_TRUE(paste("second"));
    EXPECT_EQ(desk.clipboard.data("text/plain"), "second");
    desk.clipboard.fetchByOtherProgram();
    desk.clock.advance(300ms);  // the first paste's restore time has passed
    EXPECT_EQ(desk.clipboard.data("text/plain"), "second");
    desk.clock.advance(200ms);
    EXPECT_EQ(desk.clipboard.contents(), users);
    // first, second, and a single restore
    EXPECT_EQ(desk.clipboard.writes().size(), 3u);
}

TEST_F(ClipboardInjectorTest, AnotherProgramsWriteIsKept) {
    desk.clipboard.writeByOtherProgram(users);
    ASSERT_TRUE(paste("prompt"));
    desk.clipboard.fetchByOtherProgram();
    desk.clock.advance(100ms);
    desk.clipboard.writeByOtherProgram(host_test::SimulatedKeyboardDesk::text("copied meanwhile"));
    // Ten seconds is past both waits, so a restore that was still pending would have shown by now.
    desk.clock.advance(10s);
    EXPECT_EQ(desk.clipboard.data("text/plain"), "copied meanwhile");

    // A paste after that saves the new contents, not the older snapshot.
    ASSERT_TRUE(paste("again"));
    desk.clipboard.fetchByOtherProgram();
    desk.clock.advance(500ms);
    EXPECT_EQ(desk.clipboard.data("text/plain"), "copied meanwhile");
}

TEST_F(ClipboardInjectorTest, AnEmptyClipboardKeepsTheText) {
    // Nothing was on the clipboard before the paste, so there is nothing to put back.
    ASSERT_TRUE(paste("prompt"));
    desk.clipboard.fetchByOtherProgram();
    desk.clock.advance(10s);
    EXPECT_EQ(desk.clipboard.data("text/plain"), "prompt");
}

TEST_F(ClipboardInjectorTest, TheXtermFamilyIsPastedThroughTheSelectionWithShiftInsert) {
    // The active window decides the way of pasting, so it is set before the paste.
    desk.windows.setWindows({{7, "", "xterm", "XTerm", "shell"}});
    desk.windows.setActive(7);
    desk.clipboard.writeByOtherProgram(users);
    desk.selection.writeByOtherProgram(host_test::SimulatedKeyboardDesk::text("selected words"));
    ASSERT_TRUE(paste("prompt"));
    EXPECT_EQ(
        desk.keys.events(),
        (std::vector<SimulatedKeyEvents::Event>{KeyCombination{PasteShortcut::insertKeyCode, ModifierFlag::shift}}));
    EXPECT_EQ(desk.clipboard.contents(), users);
    EXPECT_EQ(desk.selection.fetchByOtherProgram(), host_test::SimulatedKeyboardDesk::text("prompt"));
    desk.clock.advance(500ms);
    EXPECT_EQ(desk.selection.contents(), host_test::SimulatedKeyboardDesk::text("selected words"));
    // Counts only the injector's writes, not the other program's above: the clipboard was never
    // touched, even to restore it.
    EXPECT_EQ(desk.clipboard.writes().size(), 0u);
}

TEST_F(ClipboardInjectorTest, FailedPasteEventsRestoreAtOnce) {
    desk.clipboard.writeByOtherProgram(users);
    desk.keys.setKeyEventsFail(true);
    EXPECT_EQ(paste("prompt").error(), InjectionError::eventCreationFailed());
    // The clock has not moved, so the restore did not wait for a fetch that would never come.
    EXPECT_EQ(desk.clipboard.contents(), users);
    EXPECT_FALSE(desk.clipboardInjector.restorePending());
}

TEST_F(ClipboardInjectorTest, FailedWriteIsReportedAndNothingIsPasted) {
    desk.clipboard.writeByOtherProgram(users);
    desk.clipboard.setWritesFail(true);
    EXPECT_EQ(paste("prompt").error(), InjectionError::clipboardFailed());
    // Keys sent after a failed write would paste the user's own contents in place of the text.
    EXPECT_TRUE(desk.keys.events().empty());
    EXPECT_EQ(desk.clipboard.contents(), users);
}

}  // namespace
}  // namespace corvane
