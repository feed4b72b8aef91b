#pragma once

#include "core/model/AIConfig.h"
#include "core/model/ButtonConfig.h"
#include "core/model/MacContext.h"
#include "host/external/AIServiceError.h"
#include "host/external/LLMProvider.h"
#include "host/external/SecretResolver.h"
#include "host/external/TTSProvider.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QUrl>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

class AudioPlayer;
class Clock;
class HttpClient;
class ScreenCapturing;
class SelectionCapturing;
class SpeechSynthesizer;

// Runs AI buttons: resolves the deck's API key, chooses a language-model client (kept for the
// next press while the settings stay the same), writes the system text from the deck's prompt
// and the desktop's context, attaches the front window's screenshot and the selected text when
// the button asks for them, and returns the model's answer. It also speaks a text with the
// deck's speech provider. Used from the main thread.
class AIService {
public:
    // The web services' addresses (scheme, host and port); only tests point them elsewhere.
    struct ServiceHosts {
        QUrl anthropic;
        QUrl openAI;

        static ServiceHosts standard();
    };

    // Why speaking failed: the speech settings' key could not be resolved, or the speech
    // output's own failure (the settings name no provider, or the provider failed).
    struct SpeechFailure {
        std::variant<TTSFailure, SecretResolutionError> cause;

        bool operator==(const SpeechFailure&) const = default;
        std::string describe() const;
    };

    // The collaborators must outlive the service.
    AIService(ScreenCapturing& screenCapture, SelectionCapturing& selectionCapture, const SecretResolver& secrets,
              HttpClient& http, Clock& clock, AudioPlayer& audioPlayer, SpeechSynthesizer& synthesizer,
              ServiceHosts hosts = ServiceHosts::standard());
    ~AIService();

    // Asks the deck's model with the button's prompt and context; the answer is returned
    // untrimmed. A screenshot is taken before the selection is looked for.
    QCoro::Task<std::expected<std::string, AIServiceError>> execute(ButtonConfig button,
                                                                    std::optional<MacContext> context,
                                                                    AIConfig aiConfig);

    // Speaks the text with the deck's speech settings, in the button's voice or else the
    // settings' one, and returns once the speech has ended.
    QCoro::Task<std::expected<void, SpeechFailure>> speak(std::string text, ButtonConfig button, AIConfig aiConfig);

    // The system text: the deck's prompt, then a block of the context lines the kinds ask for
    // ("app", "terminal", "network"), separated by an empty line; empty when there is neither.
    static std::string buildSystemMessage(const std::optional<MacContext>& context,
                                          const std::vector<std::string>& contextTypes,
                                          const std::optional<std::string>& globalSystemPrompt);

private:
    // What a cached client or speech provider was made for. It holds the resolved key, so it
    // stays in memory and is never logged.
    struct SettingsKey {
        std::string provider;
        std::string apiKey;
        std::optional<std::string> baseURL;

        bool operator==(const SettingsKey&) const = default;
    };

    std::expected<std::shared_ptr<const LLMProvider>, LLMError> getLLMProvider(
        const AILLMConfig& config, const std::optional<std::string>& apiKey);
    std::expected<std::shared_ptr<const TTSProvider>, TTSError> getTTSProvider(
        const AITTSConfig& config, const std::optional<std::string>& apiKey);

    ScreenCapturing& screenCapture_;
    SelectionCapturing& selectionCapture_;
    const SecretResolver& secrets_;
    HttpClient& http_;
    Clock& clock_;
    AudioPlayer& audioPlayer_;
    SpeechSynthesizer& synthesizer_;
    ServiceHosts hosts_;

    std::shared_ptr<const LLMProvider> cachedLLMProvider_;
    std::optional<SettingsKey> cachedLLMProviderKey_;
    std::shared_ptr<const TTSProvider> cachedTTSProvider_;
    std::optional<SettingsKey> cachedTTSProviderKey_;
};

}  // namespace corvane
