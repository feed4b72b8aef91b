/*
 * Runs a text injector against a simulated desk of keyboard, clipboard, windows and clock, then
 * compares the exact key events and clipboard writes the desk recorded. Cases that only care about
 * the end hand the returned operation to run at once. Cases that care about the middle keep the
 * operation, inspect or change the desk, and run it afterwards. The fixture gives each test a new
 * desk, but within one test the events add up until they are cleared, so later expectations
 * include earlier keys.
 */
#include "tests/host/actions/SimulatedKeyboardDesk.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>
#include <QtCore/QTimer>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;
using Event = SimulatedKeyEvents::Event;

// Pasting into an ordinary window posts this chord; a terminal gets the same key code with shift
// added.
const KeyCombination ctrlV{9, ModifierFlag::control};
const KeyCombination returnKey{36, 0};

ButtonConfig injectButton(std::string prompt) {
    ButtonConfig button;
    button.id = "b1";
    button.prompt = std::move(prompt);
    return button;
}

// The constructor takes plainText before appendNewline, the reverse of this helper. Both are
// bools, so a swapped pair would still compile and quietly change what a test covers.
InjectionConfig settings(InjectionMode mode, bool appendNewline = false, bool plainText = true) {
    return InjectionConfig(mode, plainText, appendNewline, 0);
}

class TextInjectorTest : public ::testing::Test {
protected:
    host_test::SimulatedKeyboardDesk desk;
};

TEST_F(TextInjectorTest, TypesEachCharacterWholeThenReturn) {
    // "e" with a combining accent and a family emoji are one character each.
    const std::string text = "Hi e\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467!";
    ASSERT_TRUE(
        run(desk.injector.executeTextInjection(injectButton(text), settings(InjectionMode::keystrokes, true), {})));
    // Seven characters and a Return make eight events. The accented letter is two code points and
    // the family is five (three people, two joiners), so splitting by code point would give more
    // events and break the comparison.
    const std::vector<Event> expected = {
        QStringLiteral("H"), QStringLiteral("i"),
        QStringLiteral(" "), QString::fromUtf8("e\u0301"),
        QStringLiteral(" "), QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("!"), returnKey};
    EXPECT_EQ(desk.keys.events(), expected);
    // Typing must not go through the clipboard, or the user's own content would be disturbed.
    EXPECT_TRUE(desk.clipboard.writes().empty());
}

TEST_F(TextInjectorTest, AppliesReplacementsBeforeTyping) {
    ASSERT_TRUE(run(desk.injector.executeTextInjection(injectButton("<{{x}}>"), settings(InjectionMode::keystrokes),
                                                       PromptReplacement::Replacements{{"x", "ok"}})));
    EXPECT_EQ(desk.keys.typedText(), "<ok>");
}

TEST_F(TextInjectorTest, TypingStopsAtAKeyDownThatCannotBeMade) {
    // The index counts from zero: 0 and 1 ("a" and "b") succeed, and 2 ("c") is the first to fail.
    desk.keys.failTypingFrom(2);
    const auto outcome =
        run(desk.injector.executeTextInjection(injectButton("abcd"), settings(InjectionMode::keystrokes, true), {}));
    EXPECT_EQ(outcome.error(), InjectionError::keystrokeFailed());
    // The first two stay typed and no Return follows a failure.
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(TextInjectorTest, EmptiedPromptTypesNothingButReturn) {
    // The prompt is empty only after replacement, and that is accepted. A prompt that is empty
    // from the start is refused as missing, as the next test shows.
    ASSERT_TRUE(run(desk.injector.executeTextInjection(injectButton("{{t}}"), settings(InjectionMode::keystrokes, true),
                                                       PromptReplacement::Replacements{{"t", ""}})));
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{returnKey}));
}

TEST_F(TextInjectorTest, RefusedPromptsTouchNothing) {
    EXPECT_EQ(run(desk.injector.executeTextInjection(injectButton(""), settings(InjectionMode::clipboard), {})).error(),
              InjectionError::missingPrompt("b1"));
    // Each 'x' is one byte and one character, so the size in the error is 100001 by either count.
    EXPECT_EQ(run(desk.injector.executeTextInjection(injectButton(std::string(100001, 'x')),
                                                     settings(InjectionMode::clipboard), {}))
                  .error(),
              InjectionError::promptTooLarge(100001));
    EXPECT_TRUE(desk.keys.events().empty());
    EXPECT_TRUE(desk.clipboard.writes().empty());
}

TEST_F(TextInjectorTest, PastesPlainOrRichThenReturnOnceTheWindowFetchedTheText) {
    auto rich =
        desk.injector.executeTextInjection(injectButton("rich"), settings(InjectionMode::clipboard, true, false), {});
    // The operation has not been run yet: the paste chord goes out during the call itself, while
    // Return is held back until the text is fetched.
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{ctrlV}));
    // Stands in for the target window reading the clipboard, which releases the Return. With
    // plainText off, the same text is offered in two formats.
    EXPECT_EQ(desk.clipboard.fetchByOtherProgram(),
              (ClipboardSnapshot{{{QStringLiteral("text/rtf"), "rich"}, {QStringLiteral("text/plain"), "rich"}}}));
    ASSERT_TRUE(run(std::move(rich)));
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{ctrlV, returnKey}));
    // The operation finishes without waiting for the clipboard restore, which is still outstanding
    // here.
    EXPECT_TRUE(desk.clipboardInjector.restorePending());

    // A window that never takes the text gets its Return after a while all the same.
    desk.keys.clear();
    auto plain =
        desk.injector.executeTextInjection(injectButton("plain"), settings(InjectionMode::clipboard, true), {});
    EXPECT_EQ(desk.clipboard.writes().back(), host_test::SimulatedKeyboardDesk::text("plain"));
    // Nobody fetches this time, so only the passing of the simulated wait lets the operation
    // finish.
    desk.clock.advance(ClipboardInjector::fetchWaitBeforeNextKey);
    ASSERT_TRUE(run(std::move(plain)));
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{ctrlV, returnKey}));
}

TEST_F(TextInjectorTest, WhereTheClipboardCannotBeSetPastesAreTypedAndTheLogSaysSo) {
    desk.clipboard.setWritable(false);
    host_test::LogCapture log;
    ASSERT_TRUE(
        run(desk.injector.executeTextInjection(injectButton("é!"), settings(InjectionMode::clipboard, true), {})));
    // The direct paste call falls back to typing as well, not just the configured injection above.
    // No Return follows "ok".
    ASSERT_TRUE(run(desk.injector.injectViaClipboard("ok", true, false)));
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{QStringLiteral("é"), QStringLiteral("!"), returnKey,
                                                      QStringLiteral("o"), QStringLiteral("k")}));
    EXPECT_TRUE(desk.clipboard.writes().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("The clipboard cannot be set while another program has the focus")));
}

TEST_F(TextInjectorTest, KeysThatWaitForNobodyArePostedWithoutTheEventLoop) {
    auto pasting = desk.injector.injectViaClipboard("now", true);
    // Readiness is read before anything turns the event loop; calling run first would hide a key
    // that had been put off to a later turn.
    EXPECT_TRUE(pasting.isReady());
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{ctrlV}));
}

TEST_F(TextInjectorTest, TerminalsPasteWithShift) {
    desk.windows.setWindows({{7, "", "gnome-terminal-server", "Gnome-terminal", "shell"}});
    desk.windows.setActive(7);
    ASSERT_TRUE(run(desk.injector.injectViaClipboard("ls", true)));
    EXPECT_EQ(desk.keys.events(), (std::vector<Event>{KeyCombination{9, ModifierFlag::control | ModifierFlag::shift}}));
}

TEST_F(TextInjectorTest, KeyCombinations) {
    ASSERT_TRUE(run(desk.injector.executeKeystroke("cmd+shift+k")));
    EXPECT_EQ(desk.keys.events(),
              (std::vector<Event>{KeyCombination{40, ModifierFlag::command | ModifierFlag::shift}}));

    EXPECT_EQ(run(desk.injector.executeKeystroke("hyper+k")).error(),
              InjectionError::invalidKeystroke("unknown modifier 'hyper'"));
    desk.keys.setKeyEventsFail(true);
    // "f5" is a valid key, so this error comes from creating the event and not from reading the
    // combination.
    EXPECT_EQ(run(desk.injector.executeKeystroke("f5")).error(), InjectionError::eventCreationFailed());
    // The one event is the first combination; neither failure added another.
    EXPECT_EQ(desk.keys.events().size(), 1u);
}

TEST_F(TextInjectorTest, TwoPressesNeverInterleaveAndTheLoopKeepsRunning) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The timer can fire only while the event loop turns, so its ticks show whether typing blocks
    // the loop.
    ticker.start(1);

    const std::string first(300, 'a');
    auto typing =
        desk.injector.executeTextInjection(injectButton(first), settings(InjectionMode::keystrokes, true), {});
    auto combination = desk.injector.executeKeystroke("cmd+z");
    auto pasting = desk.injector.injectViaClipboard("pasted", true);
    // The operations are awaited in the reverse of the order they were started in, so the order of
    // events below comes from the starts and not from the waiting.
    ASSERT_TRUE(run(std::move(pasting)));
    ASSERT_TRUE(run(std::move(combination)));
    ASSERT_TRUE(run(std::move(typing)));

    const auto events = desk.keys.events();
    // Indexes 0 to 299 are the typed letters, followed by Return, cmd+z and the paste. An
    // assertion is needed here because the checks below index into the list.
    ASSERT_EQ(events.size(), 303u);
    EXPECT_EQ(events[300], Event(returnKey));
    EXPECT_EQ(events[301], Event(KeyCombination{6, ModifierFlag::command}));
    EXPECT_EQ(events[302], Event(ctrlV));
    // Typing 300 characters paced a millisecond apart left the event loop free meanwhile.
    EXPECT_GT(ticks, 10);
}

}  // namespace
}  // namespace corvane
