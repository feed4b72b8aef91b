/*
 * Takes the transcript out of a press's replacements and hands it to the text injector, by way of
 * the button's prompt or straight to the clipboard.
 */
#include "host/actions/DictationAction.h"

#include "host/actions/TextInjectionLog.h"
#include "host/actions/TextInjector.h"

namespace corvane {

QCoro::Task<ActionOutcome> DictationAction::executeDictation(
    ButtonConfig button, InjectionConfig injection, std::optional<PromptReplacement::Replacements> replacements) {
    std::string transcript;
    if (replacements)
        if (const auto found = replacements->find(transcriptKey); found != replacements->end())
            transcript = found->second;
    // A missing key and an empty transcript end alike: the press is logged and nothing is
    // injected.
    if (transcript.empty()) {
        qCCritical(lcTextInjection, "Dictation button '%s' received with no transcript", button.id.c_str());
        co_return ActionOutcome{};
    }
    // The replacements go along whole, since they carry the transcript for the prompt.
    if (button.prompt && !button.prompt->empty())
        co_return co_await injector_.executeTextInjection(button, injection, replacements);
    co_return co_await injector_.injectViaClipboard(std::move(transcript), injection.plainText,
                                                    injection.appendNewline);
}

}  // namespace corvane
