/*
 * Delivers a button's prompt or a given text to the application in front, by pasting or typing,
 * and posts single key combinations. Requests that fail a check on the text, the combination or
 * the keyboard end before they queue for the keyboard lane. The others take one turn and hand it
 * by reference to each helper that sends keys, so the text and the Return after it belong to the
 * same turn. Failures travel back as values in the outcome, with one exception: a Return that
 * could not be posted is only logged.
 */
#include "host/actions/TextInjector.h"

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeystrokeParser.h"
#include "host/actions/TextInjectionLog.h"

namespace corvane {

TextInjector::TextInjector(KeyboardLane& keyboard, ClipboardInjector& clipboard)
    : keyboard_(keyboard), clipboard_(clipboard) {}

std::expected<std::string, InjectionError> TextInjector::preparedPrompt(
    const ButtonConfig& button, const std::optional<PromptReplacement::Replacements>& replacements) {
    // Emptiness is judged on the prompt as configured, before any replacement is applied.
    if (!button.prompt || button.prompt->empty()) {
        qCCritical(lcTextInjection, "Button '%s' has no prompt configured", button.id.c_str());
        return std::unexpected(InjectionError::missingPrompt(button.id));
    }
    std::string text = *button.prompt;
    if (replacements && !replacements->empty()) text = PromptReplacement::apply(*replacements, std::move(text));
    // The size is checked after the replacements because they can make a short prompt long. It
    // counts bytes, not characters, and a text of exactly the maximum passes.
    if (text.size() > maxPromptSize) {
        qCCritical(lcTextInjection, "Prompt too large: %zu bytes, max: %zu", text.size(), maxPromptSize);
        return std::unexpected(InjectionError::promptTooLarge(static_cast<std::int64_t>(text.size())));
    }
    return text;
}

// An ordinary function, not a coroutine: both references are read in full before the task is
// handed back, so the caller may drop the button and the replacements while the task still waits
// for its turn. Turning this into a coroutine would lose that.
QCoro::Task<ActionOutcome> TextInjector::executeTextInjection(
    const ButtonConfig& button, InjectionConfig injection,
    const std::optional<PromptReplacement::Replacements>& replacements) {
    return injectText(preparedPrompt(button, replacements), injection);
}

// Called before waiting for a turn, so a press that cannot succeed does not queue behind others.
std::optional<InjectionError> TextInjector::keysUnavailable() const {
    if (keyboard_.isTrusted()) return std::nullopt;
    std::string reason = keyboard_.unavailableReason();
    qCCritical(lcTextInjection, "Keyboard events unavailable: %s", reason.c_str());
    return InjectionError::accessibilityDenied(std::move(reason));
}

QCoro::Task<ActionOutcome> TextInjector::injectText(std::expected<std::string, InjectionError> text,
                                                    InjectionConfig injection) {
    // A refused prompt comes in as an error value and leaves as the outcome, so it is reported
    // ahead of an unavailable keyboard.
    if (!text) co_return std::unexpected(text.error());
    if (auto refused = keysUnavailable()) co_return std::unexpected(std::move(*refused));

    // The turn is a local of this coroutine and the helpers only borrow it. Each of them has to be
    // awaited here, because a helper left running would hold a dangling reference.
    const auto turn = co_await keyboard_.waitForTurn();
    ActionOutcome outcome;
    if (injection.mode == InjectionMode::clipboard && clipboard_.canWrite()) {
        outcome = co_await clipboard_.inject(turn, std::move(*text), injection.plainText);
        // Return is held back until the clipboard injector reports the paste as fetched; pressed
        // earlier, it could arrive before the text. Typed text needs no such wait.
        if (outcome && injection.appendNewline) co_await clipboard_.untilPasteFetched();
    } else if (injection.mode == InjectionMode::clipboard) {
        outcome = co_await typeInsteadOfPasting(turn, std::move(*text));
    } else {
        outcome = co_await typeText(turn, std::move(*text));
    }
    // Return is skipped after a failure, so a text that arrived only in part is not submitted.
    if (outcome && injection.appendNewline) co_await pressEnter(turn);
    co_return outcome;
}

QCoro::Task<ActionOutcome> TextInjector::injectViaClipboard(std::string text, bool plainText, bool pressReturn) {
    if (auto refused = keysUnavailable()) co_return std::unexpected(std::move(*refused));
    const auto turn = co_await keyboard_.waitForTurn();
    ActionOutcome outcome;
    if (clipboard_.canWrite()) {
        outcome = co_await clipboard_.inject(turn, std::move(text), plainText);
        if (outcome && pressReturn) co_await clipboard_.untilPasteFetched();
    } else {
        outcome = co_await typeInsteadOfPasting(turn, std::move(text));
    }
    if (outcome && pressReturn) co_await pressEnter(turn);
    co_return outcome;
}

QCoro::Task<ActionOutcome> TextInjector::typeInsteadOfPasting(const KeyboardLane::Turn& turn, std::string text) {
    qCWarning(lcTextInjection,
              "The clipboard cannot be set while another program has the focus in this session (the compositor "
              "offers no data-control protocol): typing the text instead of pasting it");
    return typeText(turn, std::move(text));
}

QCoro::Task<ActionOutcome> TextInjector::typeText(const KeyboardLane::Turn& turn, std::string text) {
    qCDebug(lcTextInjection, "Injecting via keystrokes");
    const auto typing = co_await keyboard_.type(turn, KeyboardLane::characters(QString::fromStdString(text)));
    // Typing can stop midway. The characters already typed stay where they are, and the log gives
    // their number.
    if (!typing.complete) {
        qCCritical(lcTextInjection, "Failed to create keystroke event after %lld characters: %s",
                   static_cast<long long>(typing.typed), typing.failure.c_str());
        co_return std::unexpected(InjectionError::keystrokeFailed(typing.failure));
    }
    qCInfo(lcTextInjection, "Text injected via keystrokes");
    co_return ActionOutcome{};
}

// Returns nothing on purpose: the text is already delivered by now, so a failed Return leaves the
// outcome a success.
QCoro::Task<void> TextInjector::pressEnter(const KeyboardLane::Turn& turn) {
    if (co_await keyboard_.postKey(turn, {returnKeyCode, 0})) qCDebug(lcTextInjection, "Pressed Enter");
    else qCCritical(lcTextInjection, "Failed to create Enter key events");
}

QCoro::Task<ActionOutcome> TextInjector::executeKeystroke(std::string combination) {
    qCInfo(lcTextInjection, "Executing keystroke: %s", combination.c_str());
    const auto parsed = KeystrokeParser::parse(combination);
    // The combination is parsed first, so a malformed one is reported as such even where no key
    // events can be posted.
    if (!parsed) co_return std::unexpected(parsed.error());
    if (auto refused = keysUnavailable()) co_return std::unexpected(std::move(*refused));
    const auto turn = co_await keyboard_.waitForTurn();
    if (!co_await keyboard_.postKey(turn, *parsed)) {
        const std::string detail = keyboard_.failureDetail();
        qCCritical(lcTextInjection, "Failed to create key events for keystroke: %s (%s)", combination.c_str(),
                   detail.c_str());
        co_return std::unexpected(InjectionError::eventCreationFailed(detail));
    }
    qCInfo(lcTextInjection, "Keystroke executed: %s", combination.c_str());
    co_return ActionOutcome{};
}

}  // namespace corvane
