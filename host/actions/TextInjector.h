#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/ConfigLimits.h"
#include "core/model/InjectionConfig.h"
#include "host/actions/InjectionError.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/PromptReplacement.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace corvane {

class ClipboardInjector;

// Puts a button's text into the front application, pasted or typed, optionally followed by
// Return, and sends key combinations. Each press runs within one turn of the keyboard lane; where
// no key events can be posted, each fails with `accessibilityDenied` and the reason.
class TextInjector {
public:
    // The largest text accepted, in UTF-8 bytes, after replacements.
    static constexpr std::size_t maxPromptSize = ConfigLimits::maxPromptLength;
    // The key code of Return.
    static constexpr std::uint16_t returnKeyCode = 36;

    TextInjector(KeyboardLane& keyboard, ClipboardInjector& clipboard);

    // The button's prompt with the replacements applied, by the injection settings' mode. The
    // prompt is prepared before this returns; the task keeps only its text.
    QCoro::Task<ActionOutcome> executeTextInjection(const ButtonConfig& button, InjectionConfig injection,
                                                    const std::optional<PromptReplacement::Replacements>& replacements);
    // Pastes the text whatever the mode; Return follows a successful paste when asked.
    QCoro::Task<ActionOutcome> injectViaClipboard(std::string text, bool plainText, bool pressReturn = false);
    // Presses a key combination written as "cmd+shift+k".
    QCoro::Task<ActionOutcome> executeKeystroke(std::string combination);

    // The prompt after replacements, or why it is refused (missing, or over the size limit).
    static std::expected<std::string, InjectionError> preparedPrompt(
        const ButtonConfig& button, const std::optional<PromptReplacement::Replacements>& replacements);

private:
    // Why no key events can be posted, as the press's failure; absent while they can.
    std::optional<InjectionError> keysUnavailable() const;
    QCoro::Task<ActionOutcome> injectText(std::expected<std::string, InjectionError> text, InjectionConfig injection);
    // Clipboard mode where the clipboard cannot be set: the text is typed, and the log says so.
    QCoro::Task<ActionOutcome> typeInsteadOfPasting(const KeyboardLane::Turn& turn, std::string text);
    QCoro::Task<ActionOutcome> typeText(const KeyboardLane::Turn& turn, std::string text);
    QCoro::Task<void> pressEnter(const KeyboardLane::Turn& turn);

    KeyboardLane& keyboard_;
    ClipboardInjector& clipboard_;
};

}  // namespace corvane
