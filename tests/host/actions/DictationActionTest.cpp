/*
 * Checks what a dictation press types or pastes, depending on its prompt and on the transcript
 * found under "__dictation__" in the replacements. With a prompt, the transcript is filled in and
 * the result is typed as an ordinary injection; without one, it is pasted and followed by Return.
 * With no transcript the press succeeds and does nothing. The simulated desk records key events
 * and clipboard writes.
 */
#include "host/actions/DictationAction.h"
#include "tests/host/actions/SimulatedKeyboardDesk.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::run;
using Event = SimulatedKeyEvents::Event;

class DictationActionTest : public ::testing::Test {
protected:
    // The press, started: a paste followed by Return waits for the window to fetch the text.
    QCoro::Task<ActionOutcome> startDictation(std::optional<std::string> prompt,
                                              std::optional<PromptReplacement::Replacements> replacements) {
        ButtonConfig button;
        button.id = "dict";
        button.action = "dictation";
        button.prompt = std::move(prompt);
        // The mode is keystrokes throughout, so a paste seen in these tests cannot come from the
        // configuration.
        return action.executeDictation(button, InjectionConfig(InjectionMode::keystrokes, true, true, 0),
                                       std::move(replacements));
    }
    ActionOutcome dictate(std::optional<std::string> prompt,
                          std::optional<PromptReplacement::Replacements> replacements) {
        return run(startDictation(std::move(prompt), std::move(replacements)));
    }

    host_test::SimulatedKeyboardDesk desk;
    DictationAction action{desk.injector};
};

TEST_F(DictationActionTest, WithoutTranscriptNothingIsTyped) {
    // No replacements at all, replacements without the transcript's key, and an empty transcript
    // are treated alike.
    EXPECT_TRUE(dictate(std::nullopt, std::nullopt));
    EXPECT_TRUE(dictate(std::nullopt, PromptReplacement::Replacements{{"other", "x"}}));
    EXPECT_TRUE(dictate(std::nullopt, PromptReplacement::Replacements{{"__dictation__", ""}}));
    EXPECT_TRUE(desk.keys.events().empty());
    EXPECT_TRUE(desk.clipboard.writes().empty());
}

TEST_F(DictationActionTest, APromptReceivesTheTranscriptAsAnInjection) {
    EXPECT_TRUE(dictate("Note: {{__dictation__}}", PromptReplacement::Replacements{{"__dictation__", "buy milk"}}));
    EXPECT_EQ(desk.keys.typedText(), "Note: buy milk");
    EXPECT_EQ(desk.keys.events().back(), Event(KeyCombination{36, 0}));
}

TEST_F(DictationActionTest, WithoutPromptTheTranscriptIsPastedWhateverTheMode) {
    // Started but not yet awaited: the paste finishes only once the window has fetched the text,
    // and the next line plays that window.
    auto pasting = startDictation(std::nullopt, PromptReplacement::Replacements{{"__dictation__", "buy milk"}});
    EXPECT_EQ(desk.clipboard.fetchByOtherProgram(), host_test::SimulatedKeyboardDesk::text("buy milk"));
    EXPECT_TRUE(run(std::move(pasting)));
    // Control with key 9 is the paste and key 36 the Return, in that order.
    EXPECT_EQ(desk.keys.events(),
              (std::vector<Event>{KeyCombination{9, ModifierFlag::control}, KeyCombination{36, 0}}));

    // No Return after a failed paste.
    desk.keys.clear();
    // The paste fails at its key event, before any window would fetch the text, so dictate can run
    // it to the end here.
    desk.keys.setKeyEventsFail(true);
    EXPECT_EQ(dictate(std::nullopt, PromptReplacement::Replacements{{"__dictation__", "eggs"}}).error(),
              InjectionError::eventCreationFailed());
    EXPECT_TRUE(desk.keys.events().empty());
}

}  // namespace
}  // namespace corvane
