/*
 * Turns an AI button into one model request, and a given text into speech. execute() checks the
 * prompt, settles key and provider, gathers the message parts and then asks the model; it stops at
 * the first step that fails, so nothing is captured before the provider is known. speak() takes
 * the same path from key to provider with the speech settings. Both get their provider from a
 * cache of one entry, compared by the settings it was made for. Failures come back as values, not
 * exceptions.
 */
#include "host/external/AIService.h"

#include "core/model/GraphemeText.h"
#include "host/external/ClaudeLLMProvider.h"
#include "host/external/OllamaLLMProvider.h"
#include "host/external/OpenAILLMProvider.h"
#include "host/external/OpenAITTSProvider.h"
#include "host/external/ScreenCapturing.h"
#include "host/external/SelectionCapturing.h"
#include "host/external/SystemTTSProvider.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcAIService, "corvane.AIService")

bool contains(const std::vector<std::string>& kinds, const char* kind) {
    // The match is exact and case-sensitive, unlike that of provider names, which are lower-cased
    // first.
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Empty after trimming white space and line ends (any Unicode white space) at both ends.
bool isBlank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

std::string lowerCased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

long long characterCount(const std::string& text) { return static_cast<long long>(GraphemeText::characterCount(text)); }

// A count the provider did not report is logged as 0, so a 0 in the log need not mean that no
// tokens were used.
long long countOrZero(const std::optional<std::int64_t>& count) { return static_cast<long long>(count.value_or(0)); }

// Parts that are unknown are left out: with all three known the line reads "- Terminal: /src
// (branch: main) running: make", with none just "- Terminal:".
std::string terminalLine(const TerminalContext& terminal) {
    std::string line = "- Terminal:";
    if (terminal.workingDirectory) line += " " + *terminal.workingDirectory;
    if (terminal.gitBranch) line += " (branch: " + *terminal.gitBranch + ")";
    if (terminal.runningProcess) line += " running: " + *terminal.runningProcess;
    return line;
}

// The lines come in the fixed order app, terminal, network, whatever the order in `kinds`, and a
// repeated kind adds no second line. Kinds such as "screen" have no line here; execute() handles
// them.
std::vector<std::string> contextLines(const MacContext& context, const std::vector<std::string>& kinds) {
    std::vector<std::string> lines;
    if (contains(kinds, "app") && context.frontmostAppName)
        lines.push_back("- Active app: " + *context.frontmostAppName);
    if (contains(kinds, "terminal") && context.terminalContext) lines.push_back(terminalLine(*context.terminalContext));
    if (contains(kinds, "network") && context.networkSSID) {
        std::string line = "- Network: " + *context.networkSSID;
        // Three states: active, inactive, and unknown, which adds nothing to the line.
        if (context.vpnActive) line += *context.vpnActive ? " (VPN active)" : " (VPN inactive)";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string result;
    for (const std::string& part : parts) {
        // Compares addresses, not texts, to find the first part. Comparing texts would drop the
        // separator before a later part that equals the first: "a", "a" must give "a", separator,
        // "a".
        if (&part != &parts.front()) result += separator;
        result += part;
    }
    return result;
}

}  // namespace

AIService::ServiceHosts AIService::ServiceHosts::standard() {
    return {QUrl(QString::fromLatin1(ClaudeLLMProvider::defaultAPIHost)),
            QUrl(QString::fromLatin1(OpenAILLMProvider::defaultAPIHost))};
}

std::string AIService::SpeechFailure::describe() const {
    return std::visit([](const auto& failure) { return failure.describe(); }, cause);
}

AIService::AIService(ScreenCapturing& screenCapture, SelectionCapturing& selectionCapture,
                     const SecretResolver& secrets, HttpClient& http, Clock& clock, AudioPlayer& audioPlayer,
                     SpeechSynthesizer& synthesizer, ServiceHosts hosts)
    : screenCapture_(screenCapture),
      selectionCapture_(selectionCapture),
      secrets_(secrets),
      http_(http),
      clock_(clock),
      audioPlayer_(audioPlayer),
      synthesizer_(synthesizer),
      hosts_(std::move(hosts)) {}

AIService::~AIService() = default;

// The arguments are taken by value because the coroutine suspends: its own copies live until it
// ends, while a reference to a caller's temporary could dangle after the first wait. The service
// must outlive the task as well, since members are used after waiting.
QCoro::Task<std::expected<std::string, AIServiceError>> AIService::execute(ButtonConfig button,
                                                                           std::optional<MacContext> context,
                                                                           AIConfig aiConfig) {
    const AILLMConfig& llm = aiConfig.llm;
    // Missing and empty prompts are refused alike, before any key is resolved.
    if (!button.prompt || button.prompt->empty()) co_return std::unexpected(AIServiceError::aiMissingPrompt(button.id));

    // The key is resolved before the provider is looked at, so an unresolvable key fails even
    // for a provider that uses none.
    std::optional<std::string> apiKey;
    if (llm.apiKey) {
        auto resolved = secrets_.resolve(*llm.apiKey);
        if (!resolved) {
            co_return std::unexpected(
                AIServiceError::aiProviderError("API key resolution failed: " + resolved.error().describe()));
        }
        apiKey = std::move(*resolved);
    }
    auto chosen = getLLMProvider(llm, apiKey);
    if (!chosen) co_return std::unexpected(AIServiceError::aiProviderError(chosen.error().describe()));
    // This shared pointer keeps the provider alive over the waits below. Another press with other
    // settings may replace the cached one in the meantime.
    const std::shared_ptr<const LLMProvider> provider = std::move(*chosen);

    const std::vector<std::string> kinds = button.resolvedContext();
    std::vector<LLMMessage> messages;
    // With no system text the message is left out altogether, and the list starts with the user's.
    if (std::string system = buildSystemMessage(context, kinds, llm.systemPrompt); !system.empty())
        messages.push_back({LLMMessage::Role::system, {LLMContent::text(std::move(system))}});

    // The parts go into one user message in the order prompt, screenshot, selection; the last two
    // only when their kinds are asked for.
    std::vector<LLMContent> userContent{LLMContent::text(*button.prompt)};
    if (contains(kinds, "screen")) {
        auto screenshot = co_await screenCapture_.captureActiveWindow(
            static_cast<double>(llm.resolvedImageMaxDimension()), llm.resolvedImageJpegQuality());
        // A failed capture ends the press; the model is not asked without the picture the button
        // wants.
        if (!screenshot) {
            const std::string description = screenshot.error().describe();
            qCCritical(lcAIService, "Screen capture failed: %s", description.c_str());
            co_return std::unexpected(AIServiceError::aiScreenCaptureFailed(description));
        }
        qCInfo(lcAIService, "Attached screenshot (%lld bytes, %s)", static_cast<long long>(screenshot->data.size()),
               screenshot->mediaType.c_str());
        userContent.push_back(LLMContent::image(std::move(screenshot->data), std::move(screenshot->mediaType)));
    }
    if (contains(kinds, "selection")) {
        const std::optional<std::string> selection = co_await selectionCapture_.captureSelectedText();
        // Nothing selected and only white space selected count the same. The trimming is just for
        // this test: the selection is sent as it was captured.
        if (!selection || isBlank(*selection)) {
            qCCritical(lcAIService, "Selection context requested but no text is selected");
            co_return std::unexpected(AIServiceError::aiNoSelection(button.id));
        }
        qCInfo(lcAIService, "Attached selection (%lld chars)", characterCount(*selection));
        userContent.push_back(LLMContent::text("Selected text:\n" + *selection));
    }
    messages.push_back({LLMMessage::Role::user, std::move(userContent)});

    const LLMResult answer =
        co_await provider->complete(std::move(messages), llm.model, llm.resolvedMaxTokens(), llm.resolvedTemperature());
    if (!answer) {
        const std::string description = answer.error().describe();
        qCCritical(lcAIService, "LLM call failed: %s", description.c_str());
        co_return std::unexpected(AIServiceError::aiProviderError(description));
    }
    // Logs sizes, not the answer's text.
    qCInfo(lcAIService, "AI response: %lld chars (in: %lld, out: %lld tokens)", characterCount(answer->text),
           countOrZero(answer->inputTokens), countOrZero(answer->outputTokens));
    co_return answer->text;
}

// The button contributes only its voice here; its prompt and context kinds play no part. The
// arguments are copies for the same reason as in execute().
QCoro::Task<std::expected<void, AIService::SpeechFailure>> AIService::speak(std::string text, ButtonConfig button,
                                                                            AIConfig aiConfig) {
    if (!aiConfig.tts) co_return std::unexpected(SpeechFailure{TTSFailure(TTSError::notConfigured())});
    const AITTSConfig& tts = *aiConfig.tts;
    std::optional<std::string> apiKey;
    if (tts.apiKey) {
        auto resolved = secrets_.resolve(*tts.apiKey);
        // The resolver's error is kept as it is, so a caller can tell it from a speech failure;
        // execute() turns it into text instead.
        if (!resolved) co_return std::unexpected(SpeechFailure{resolved.error()});
        apiKey = std::move(*resolved);
    }
    auto chosen = getTTSProvider(tts, apiKey);
    if (!chosen) co_return std::unexpected(SpeechFailure{TTSFailure(chosen.error())});
    const std::shared_ptr<const TTSProvider> provider = std::move(*chosen);

    // The button's voice wins over the settings' one. If neither is set, the provider receives no
    // voice and has to cope with that.
    std::optional<std::string> voice = button.resolvedVoice();
    if (!voice) voice = tts.resolvedVoice();
    const TTSResult spoken = co_await provider->speak(std::move(text), std::move(voice), tts.resolvedSpeed());
    if (!spoken) co_return std::unexpected(SpeechFailure{spoken.error()});
    co_return {};
}

// For the prompt "Be brief." and the kind "app" with Files in front, the result is "Be brief.", an
// empty line, "Computer Context:" and "- Active app: Files".
std::string AIService::buildSystemMessage(const std::optional<MacContext>& context,
                                          const std::vector<std::string>& contextTypes,
                                          const std::optional<std::string>& globalSystemPrompt) {
    std::vector<std::string> parts;
    if (globalSystemPrompt && !globalSystemPrompt->empty()) parts.push_back(*globalSystemPrompt);
    if (context) {
        // The heading is added only when at least one line follows it, so a context with nothing
        // to tell leaves no trace.
        if (const std::vector<std::string> lines = contextLines(*context, contextTypes); !lines.empty())
            parts.push_back("Computer Context:\n" + joined(lines, "\n"));
    }
    return joined(parts, "\n\n");
}

// Model, token limit and temperature are not part of the cache key because they are passed with
// each call. A setting that a provider's constructor takes must be in the key, or a change to it
// would go unnoticed while the old provider is reused.
std::expected<std::shared_ptr<const LLMProvider>, LLMError> AIService::getLLMProvider(
    const AILLMConfig& config, const std::optional<std::string>& apiKey) {
    // The local server's address is part of the key, so a new address applies at once.
    SettingsKey key{config.provider, apiKey.value_or(""), config.baseURL};
    // The name is compared as written, so "OpenAI" after "openai" makes a new provider, though
    // both choose the same type.
    if (cachedLLMProvider_ && cachedLLMProviderKey_ == key) return cachedLLMProvider_;

    const std::string provider = lowerCased(config.provider);
    // An empty key counts as none, which is why the cache key may store "" for a missing one.
    const bool hasKey = apiKey && !apiKey->empty();
    std::shared_ptr<const LLMProvider> made;
    if (provider == "claude" || provider == "anthropic") {
        if (!hasKey) return std::unexpected(LLMError::missingAPIKey("Claude"));
        made = std::make_shared<ClaudeLLMProvider>(*apiKey, http_, hosts_.anthropic);
    } else if (provider == "openai") {
        if (!hasKey) return std::unexpected(LLMError::missingAPIKey("OpenAI"));
        made = std::make_shared<OpenAILLMProvider>(*apiKey, http_, hosts_.openAI);
    } else if (provider == "ollama") {
        made = std::make_shared<OllamaLLMProvider>(config.baseURL, http_);
    } else {
        return std::unexpected(LLMError::providerUnavailable("Unknown LLM provider: '" + config.provider +
                                                             "'. Use 'claude', 'openai', or 'ollama'."));
    }
    // Reached only when a provider was made: a failed choice leaves the earlier entry in place,
    // still matching its own settings. Provider and key must change together.
    cachedLLMProvider_ = made;
    cachedLLMProviderKey_ = std::move(key);
    qCInfo(lcAIService, "Created %s LLM provider", config.provider.c_str());
    return made;
}

// Works like getLLMProvider(), with its own cache entry. Voice and speed are given with each call,
// so they are not in the key.
std::expected<std::shared_ptr<const TTSProvider>, TTSError> AIService::getTTSProvider(
    const AITTSConfig& config, const std::optional<std::string>& apiKey) {
    SettingsKey key{config.provider, apiKey.value_or(""), std::nullopt};
    if (cachedTTSProvider_ && cachedTTSProviderKey_ == key) return cachedTTSProvider_;

    const std::string provider = lowerCased(config.provider);
    std::shared_ptr<const TTSProvider> made;
    if (provider == "openai") {
        if (!apiKey || apiKey->empty()) return std::unexpected(TTSError::missingAPIKey());
        made = std::make_shared<OpenAITTSProvider>(*apiKey, http_, clock_, audioPlayer_, hosts_.openAI);
    } else if (provider == "system") {
        // Needs no key, but one that is set must still resolve, since speak() does that first.
        made = std::make_shared<SystemTTSProvider>(synthesizer_, clock_);
    } else {
        // An unknown provider name gives the same error as missing speech settings.
        return std::unexpected(TTSError::notConfigured());
    }
    cachedTTSProvider_ = made;
    cachedTTSProviderKey_ = std::move(key);
    qCInfo(lcAIService, "Created %s TTS provider", config.provider.c_str());
    return made;
}

}  // namespace corvane
