/*
 * Runs an AI button press as one coroutine: it checks the deck's AI section and the prompt, asks
 * the service for an answer, then pastes it, speaks it or does both. Every failure comes back as
 * an InjectionError in the outcome. For "both", a failed paste is held back until speaking has
 * been tried, since speech can still make the press succeed. The deck is read twice, once before
 * the model is asked and again for the paste settings, so a deck replaced in between affects only
 * the paste.
 */
#include "host/actions/AIAction.h"

#include "core/model/GraphemeText.h"
#include "host/actions/TextInjectionLog.h"
#include "host/actions/TextInjector.h"
#include "host/config/HostConfigReading.h"
#include "host/external/AIService.h"

namespace corvane {

namespace {

// How much of the prompt the log shows, in characters.
constexpr std::size_t loggedPromptLength = 50;

const char* flag(bool value) { return value ? "true" : "false"; }

// The outcome when speaking did not deliver the answer: the speech's error for "speak"; for
// "both" the paste's error when pasting failed too, else success.
ActionOutcome undelivered(ButtonConfig::AIOutput output, const std::optional<InjectionError>& pasteFailure,
                          InjectionError speechError) {
    if (output == ButtonConfig::AIOutput::speak) return std::unexpected(std::move(speechError));
    if (pasteFailure) return std::unexpected(*pasteFailure);
    return {};
}

}  // namespace

InjectionError AIAction::injectionError(const AIServiceError& error) {
    // There is no default label, so a compiler with switch warnings on can point out a newly added
    // case that is not mapped here.
    switch (error.kind) {
        case AIServiceError::Case::aiMissingPrompt: return InjectionError::aiMissingPrompt(error.text);
        case AIServiceError::Case::aiProviderError: return InjectionError::aiProviderError(error.text);
        case AIServiceError::Case::aiScreenCaptureFailed: return InjectionError::aiScreenCaptureFailed(error.text);
        case AIServiceError::Case::aiNoSelection: return InjectionError::aiNoSelection(error.text);
    }
    // Reached only if kind holds a value outside the four cases; the text is still passed on.
    return InjectionError::aiProviderError(error.text);
}

QCoro::Task<ActionOutcome> AIAction::executeAI(ButtonConfig button, std::optional<MacContext> context) {
    // This reference is into the live configuration, so it is used only before the first co_await;
    // later steps use the copy below or ask for the deck again.
    const std::optional<Config>& deck = config_.effective();
    const bool hasAI = deck && deck->ai;
    const std::string prompt =
        button.prompt ? std::string(GraphemeText::prefix(*button.prompt, loggedPromptLength)) : std::string("nil");
    qCInfo(lcTextInjection, "executeAI: button='%s', hasConfig=%s, hasAI=%s, prompt='%s'", button.id.c_str(),
           flag(deck.has_value()), flag(hasAI), prompt.c_str());
    if (!hasAI) {
        qCCritical(lcTextInjection, "executeAI: ai config is nil \u2014 check that ai: section exists in buttons.yaml");
        co_return std::unexpected(InjectionError::aiNotConfigured(button.id));
    }
    // A copy: the deck may be replaced while the model answers.
    const AIConfig aiConfig = *deck->ai;
    // An absent prompt and an empty one are refused alike, before the service is called.
    if (!button.prompt || button.prompt->empty()) co_return std::unexpected(InjectionError::aiMissingPrompt(button.id));

    const ButtonConfig::AIOutput output = button.resolvedOutput();
    qCInfo(lcTextInjection, "Executing AI action for button '%s' (output: %s, provider: %s)", button.id.c_str(),
           button.output.value_or("speak").c_str(), aiConfig.llm.provider.c_str());
    // The button is a by-value parameter, so it lives in the coroutine's frame and stays valid
    // across each suspension. The context is not needed again and is moved away.
    const auto answer = co_await ai_.execute(button, std::move(context), aiConfig);
    if (!answer) co_return std::unexpected(injectionError(answer.error()));

    // The answer is always pasted, whatever the deck's injection mode, and never followed by
    // Return.
    std::optional<InjectionError> pasteFailure;
    if (output != ButtonConfig::AIOutput::speak) {
        const std::optional<Config>& current = config_.effective();
        const bool plainText = (current ? current->resolvedInjection() : InjectionConfig::defaultValue()).plainText;
        const ActionOutcome pasted = co_await injector_.injectViaClipboard(*answer, plainText);
        if (!pasted) {
            qCCritical(lcTextInjection, "AI text injection failed: %s", pasted.error().errorDescription().c_str());
            // Kept rather than returned, because "both" goes on to speech. If pasting fails and
            // speaking works, the press succeeds; if both fail, this error is the one reported.
            pasteFailure = pasted.error();
        }
        // For "inject" the paste's own result is final, good or bad, and speech is never tried.
        if (output == ButtonConfig::AIOutput::inject) co_return pasted;
    }

    // With no speech settings, "speak" fails with this error, while "both" succeeds if the paste
    // worked and otherwise reports the paste's error.
    if (!aiConfig.tts) {
        co_return undelivered(output, pasteFailure,
                              InjectionError::aiProviderError("TTS not configured. Add tts: section to ai: config."));
    }
    const auto spoken = co_await ai_.speak(*answer, button, aiConfig);
    if (!spoken) {
        const std::string description = spoken.error().describe();
        qCCritical(lcTextInjection, "AI TTS failed: %s", description.c_str());
        co_return undelivered(output, pasteFailure, InjectionError::aiProviderError("TTS failed: " + description));
    }
    co_return ActionOutcome{};
}

}  // namespace corvane
