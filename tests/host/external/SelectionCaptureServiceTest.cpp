/*
 * Drives the selection capture service on a simulated window layer, primary selection, clipboard
 * and clock, so waiting costs no real time. A capture first tries the primary selection, taken
 * only when it counts as the front application's, and otherwise asks for Ctrl+C through the
 * fixture's press callback. The fixture answers that key press by scheduling a clipboard write as
 * another program, which happens once a test advances the clock. The tests then check the returned
 * text, the keys pressed, the log and that the clipboard holds the user's contents again.
 */
#include "host/external/SelectionCaptureService.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClipboard.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedPrimarySelection.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Text = std::optional<std::string>;

// The front application is an editor (process 100); a password manager (process 200) and a
// terminal (process 300) run too. Ctrl+C in the editor copies `selected` after `copyDelay`.
class SelectionCaptureServiceTest : public ::testing::Test {
protected:
    enum : std::uint32_t { editor = 1, passwords, terminal };

    SelectionCaptureServiceTest() {
        windows.setWindows({{editor, "", "editor", "Editor", "notes.txt"},
                            {passwords, "", "keepassxc", "KeePassXC", "Passwords"},
                            {terminal, "", "xterm", "XTerm", "bash"}});
        // The first field is the window's process; it is what ties a window to the process given
        // to primary.select.
        windows.setDetails(editor, {100, 800, 600, true, true, false});
        windows.setDetails(passwords, {200, 800, 600, true, true, false});
        windows.setDetails(terminal, {300, 800, 600, true, true, false});
        windows.setActive(editor);
        // Written as another program, so it does not show up in clipboard.writes(), which the
        // tests use to see what the service itself wrote.
        clipboard.writeByOtherProgram(users);
    }

    // The key presses the service asks for; Ctrl+C makes the editor copy its selection.
    QCoro::Task<bool> press(KeyCombination keys) {
        // Recorded before the failure check, so a press that could not be made is still listed.
        pressed.push_back(keys);
        if (!keysWork) co_return false;
        // With nothing selected the press still succeeds but the clipboard stays as it was, as in
        // a real editor.
        if (selected) copyLater(*selected);
        co_return true;
    }
    void copyLater(const std::string& text) {
        // Two formats, so that putting the user's clipboard back has to replace more than the
        // plain text.
        const ClipboardSnapshot copied{{{QStringLiteral("text/plain"), QByteArray::fromStdString(text)},
                                        {QStringLiteral("text/html"), "<i>copied</i>"}}};
        // The snapshot is captured by value because the call runs after this function has
        // returned.
        copy = clock.schedule(copyDelay, [this, copied] { clipboard.writeByOtherProgram(copied); });
    }

    // Runs a capture on the simulated clock: lets `span` pass and returns the result if the
    // capture ended by then.
    template <class T>
    std::optional<T> within(QCoro::Task<T> task, std::chrono::milliseconds span) {
        // The task has already run up to its first wait when it gets here, as QCoro tasks start at
        // once; advancing the clock carries it on. For a capture the result is doubly optional: an
        // empty outer value means it is still waiting, while `absent` means it ended and found no
        // text.
        clock.advance(span);
        if (!task.isReady()) return std::nullopt;
        return host_test::run(std::move(task));
    }

    // The image data has an explicit length of 6 because it contains a zero byte; read as a C
    // string it would end after 4 bytes and the restore check would miss the rest.
    const ClipboardSnapshot users{{{QStringLiteral("text/plain"), "mine"},
                                   {QStringLiteral("text/html"), "<b>mine</b>"},
                                   {QStringLiteral("image/png"), QByteArray("\x89PNG\0\1", 6)}}};
    SimulatedWindowLayer windows;
    SimulatedPrimarySelection primary;
    SimulatedClipboard clipboard;
    SimulatedClock clock;
    std::vector<KeyCombination> pressed;
    bool keysWork = true;
    Text selected;
    // Shorter than the 40 ms most copying tests allow, which leaves the service 10 ms to notice
    // the copy.
    std::chrono::milliseconds copyDelay = 30ms;
    std::unique_ptr<ScheduledCall> copy;
    // Declared after the simulated parts it is given, so they are constructed before it and
    // destroyed after it.
    SelectionCaptureService service{windows, primary, clipboard, [this](KeyCombination keys) { return press(keys); },
                                    clock};
};

const KeyCombination ctrlC{8, ModifierFlag::control};
// A capture that ended without a text.
const std::optional<Text> absent{std::in_place};

TEST_F(SelectionCaptureServiceTest, TheFrontApplicationsPrimarySelectionComesAsItIs) {
    primary.select(100, QStringLiteral("  padded selection \u00e9\n"));
    host_test::LogCapture log;
    // No time passes, so the primary selection has to be delivered without any wait on the clock.
    EXPECT_EQ(within(service.captureSelectedText(), 0ms), Text("  padded selection \u00e9\n"));
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(clipboard.writes().empty());
    // The count is in characters, not bytes: the text has 21 characters but takes 22 bytes in
    // UTF-8, because the accented letter needs two.
    EXPECT_EQ(log.messages("SelectionCapture"),
              std::vector<QString>{"Captured selection via PRIMARY selection (21 chars)"});
}

TEST_F(SelectionCaptureServiceTest, AnotherApplicationsPrimarySelectionIsNeverRead) {
    primary.select(200, QStringLiteral("hunter2"));
    selected = "copied words";
    host_test::LogCapture log;
    EXPECT_EQ(within(service.captureSelectedText(), 40ms), Text("copied words"));
    // Process 200 holds the selection while process 100 is in front. Zero reads shows that the
    // holder is compared before the text is fetched, not that the text is fetched and then
    // dropped.
    EXPECT_EQ(primary.reads(), 0);
    EXPECT_EQ(pressed, std::vector<KeyCombination>{ctrlC});
    // Every format of the user's clipboard is back.
    EXPECT_EQ(clipboard.contents(), users);
    EXPECT_EQ(log.messages("SelectionCapture"),
              std::vector<QString>{"Captured selection via Ctrl+C fallback (12 chars)"});
}

TEST_F(SelectionCaptureServiceTest, WhereNoProcessIsKnownTheSelectionCountsAsTheFrontWindows) {
    // A Wayland session tells neither the window's process nor the selection's holder.
    windows.setDetails(editor, {std::nullopt, 0, 0, true, true, false});
    // With neither side known there is nothing to compare, and the selection is accepted.
    primary.setTellsHolder(false);
    primary.select(100, QStringLiteral("selected on Wayland"));
    EXPECT_EQ(within(service.captureSelectedText(), 0ms), Text("selected on Wayland"));
    EXPECT_TRUE(pressed.empty());

    // Where the holder is told, an unknown process is never asked.
    primary.setTellsHolder(true);
    selected = "copied";
    EXPECT_EQ(within(service.captureSelectedText(), 40ms), Text("copied"));
    // The one read is from the first capture above; the second went straight to copying.
    EXPECT_EQ(primary.reads(), 1);
}

TEST_F(SelectionCaptureServiceTest, ABlankPrimarySelectionFallsBackToCopying) {
    primary.select(100, QStringLiteral(" \n\t "));
    selected = " copied ";
    // Blankness only decides whether a text counts; a text that does count keeps its surrounding
    // spaces.
    EXPECT_EQ(within(service.captureSelectedText(), 40ms), Text(" copied "));
    EXPECT_EQ(primary.reads(), 1);
    EXPECT_EQ(clipboard.contents(), users);
}

TEST_F(SelectionCaptureServiceTest, NothingSelectedIsAbsentAfterHalfASecond) {
    host_test::LogCapture log;
    // `selected` is unset, so Ctrl+C is pressed but no copy ever follows. The capture is started
    // once and checked on both sides of its limit: still waiting at 480 ms, ended at 500 ms.
    auto task = service.captureSelectedText();
    clock.advance(480ms);
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(within(std::move(task), 20ms), absent);
    EXPECT_EQ(pressed.size(), 1u);
    // The untouched clipboard is not rewritten.
    EXPECT_TRUE(clipboard.writes().empty());
    EXPECT_EQ(clipboard.contents(), users);
    EXPECT_TRUE(log.contains("No text selection found"));
}

TEST_F(SelectionCaptureServiceTest, BlankCopiedTextIsNoSelection) {
    selected = "  \n";
    EXPECT_EQ(within(service.captureSelectedText(), 40ms), absent);
    // The blank copy did overwrite the clipboard, so the user's contents have to come back even
    // though the capture gives nothing.
    EXPECT_EQ(clipboard.contents(), users);
}

TEST_F(SelectionCaptureServiceTest, NoCtrlCForATerminalOrAnUnknownFrontWindow) {
    for (const std::optional<std::uint32_t> front :
         {std::optional<std::uint32_t>(terminal), std::optional<std::uint32_t>()}) {
        // The second round has no active window at all, which is treated like a terminal: no key
        // is pressed.
        windows.setActive(front);
        selected = "would interrupt";
        host_test::LogCapture log;
        // The capture ends without any time passing; the half second of waiting applies only after
        // a key press.
        EXPECT_EQ(within(service.captureSelectedText(), 0ms), absent);
        EXPECT_TRUE(pressed.empty());
        EXPECT_TRUE(log.contains("No text selection found"));
    }
    // A terminal's own selection is what it offers.
    windows.setActive(terminal);
    // Only the key press is ruled out for terminals; their primary selection is still read when
    // the holder's process matches.
    primary.select(300, QStringLiteral("ls -la"));
    EXPECT_EQ(within(service.captureSelectedText(), 0ms), Text("ls -la"));
}

TEST_F(SelectionCaptureServiceTest, KeyEventsThatCannotBeMadeEndTheCopyAtOnce) {
    keysWork = false;
    host_test::LogCapture log;
    // Called directly, so the primary selection plays no part. A failed press ends the wait before
    // it begins.
    EXPECT_EQ(within(service.selectedTextViaCopy(), 0ms), absent);
    EXPECT_TRUE(log.contains("Failed to create Ctrl+C key events"));
    EXPECT_TRUE(clipboard.writes().empty());
}

TEST_F(SelectionCaptureServiceTest, CopiedContentsWithoutTextGiveNothingAndAreReplaced) {
    // The copy has to start before the image is written. In the other order the image would be
    // there when the copy begins, and would count as the user's own contents to put back.
    auto task = service.selectedTextViaCopy();
    clipboard.writeByOtherProgram({{{QStringLiteral("image/png"), "png"}}});
    // The changed clipboard ends the wait within 20 ms, although it holds no text; the service
    // does not wait out the half second for another change.
    EXPECT_EQ(within(std::move(task), 20ms), absent);
    EXPECT_EQ(clipboard.contents(), users);
}

TEST_F(SelectionCaptureServiceTest, AnEmptyClipboardIsLeftEmpty) {
    // Replaces the contents the constructor set. Putting back an empty clipboard means the copied
    // text has to be removed again.
    clipboard.writeByOtherProgram({});
    selected = "copied";
    EXPECT_EQ(within(service.selectedTextViaCopy(), 40ms), Text("copied"));
    EXPECT_TRUE(clipboard.contents().empty());
}

TEST_F(SelectionCaptureServiceTest, TheProbeRunsBothWaysAndKeepsTheirResults) {
    // The two texts differ by a trailing space, so swapped results would fail the comparison.
    primary.select(100, QStringLiteral("caf\u00e9 "));
    selected = "caf\u00e9";
    EXPECT_EQ(within(service.probeBothMethods(), 40ms), (SelectionProbeResult{Text("caf\u00e9 "), Text("caf\u00e9")}));
    // An ordinary capture would stop at the primary selection and press nothing; the probe presses
    // Ctrl+C all the same.
    EXPECT_EQ(pressed.size(), 1u);
}

}  // namespace
}  // namespace corvane
