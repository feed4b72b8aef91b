#include "host/external/AIService.h"
#include "host/external/SecretsStore.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedAudioPlayer.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedScreenCapture.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"
#include "tests/host/support/simulated/SimulatedSelectionCapture.h"
#include "tests/host/support/simulated/SimulatedSpeechSynthesizer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::LogCapture;
using host_test::run;
using Kinds = std::vector<std::string>;

// Answers each service's path the way that service does, with the answer "Answer".
FakeHttpReply modelServer(const FakeHttpRequest& request) {
    const QString path = request.path();
    if (path == "/v1/messages") return FakeHttpReply::json(200, R"({"content":[{"type":"text","text":"Answer"}]})");
    if (path == "/v1/chat/completions")
        return FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Answer"}}]})");
    if (path == "/api/chat") return FakeHttpReply::json(200, R"({"message":{"content":"Answer"}})");
    if (path == "/v1/audio/speech") return FakeHttpReply::text(200, "ID3 audio", "audio/mpeg");
    return FakeHttpReply::text(404, "no such path");
}

ButtonConfig aiButton(std::optional<Kinds> context = std::nullopt) {
    ButtonConfig button;
    button.id = "ask";
    button.action = "ai";
    button.prompt = "Summarise";
    button.context = std::move(context);
    return button;
}

class AIServiceTest : public ::testing::Test {
protected:
    AIServiceTest() {
        keyring.setItem(secrets.service(), "claude-key", "sk-ant-secret");
        keyring.setItem(secrets.service(), "openai-key", "sk-oai-secret");
    }

    AIConfig deck(std::string provider, std::optional<std::string> apiKey = std::nullopt) {
        AIConfig config;
        config.llm.provider = std::move(provider);
        config.llm.model = "test-model";
        config.llm.apiKey = std::move(apiKey);
        config.llm.baseURL = server.baseAddress().toStdString();
        return config;
    }
    AIConfig claudeDeck() { return deck("claude", "$secret{claude-key}"); }

    std::expected<std::string, AIServiceError> press(const ButtonConfig& button, const AIConfig& config,
                                                     std::optional<MacContext> context = std::nullopt) {
        return run(ai.execute(button, std::move(context), config));
    }
    nlohmann::json lastBody() const { return nlohmann::json::parse(server.requests().back().body.toStdString()); }

    FakeHttpServer server{modelServer};
    SimulatedClock clock;
    QtHttpClient http{clock};
    SimulatedScreenCapture screen;
    SimulatedSelectionCapture selection;
    SimulatedSecretStore keyring;
    SecretsStore secrets{keyring};
    SecretResolver resolver{secrets};
    SimulatedAudioPlayer player;
    SimulatedSpeechSynthesizer synthesizer;
    AIService ai{screen, selection, resolver,    http,
                 clock,  player,    synthesizer, AIService::ServiceHosts{server.url(), server.url()}};
};

TEST(AIServiceSystemMessageTest, HoldsThePromptAndTheContextLinesTheKindsAskFor) {
    MacContext mac;
    mac.frontmostApp = "org.mozilla.firefox";
    mac.frontmostAppName = "Safari";
    mac.networkSSID = "Home";
    mac.vpnActive = false;
    mac.activeSpace = 2;
    const auto terminal = [](std::optional<std::string> directory, std::optional<std::string> branch,
                             std::optional<std::string> process) {
        MacContext context;
        context.terminalContext = TerminalContext{std::move(branch), std::move(process), std::move(directory), "title"};
        context.vpnActive = true;
        return context;
    };
    const struct {
        std::optional<MacContext> context;
        Kinds kinds;
        std::optional<std::string> prompt;
        std::string system;
    } cases[] = {
        {mac,
         {"app", "network"},
         "Be brief.",
         "Be brief.\n\nComputer Context:\n- Active app: Safari\n- Network: Home (VPN inactive)"},
        {mac,
         {"network", "app", "app", "App", "screen"},
         std::nullopt,
         "Computer Context:\n- Active app: Safari\n- Network: Home (VPN inactive)"},
        {mac, {}, "Be brief.", "Be brief."},
        {mac, {"APP", "terminal"}, "", ""},
        {std::nullopt, {"app", "network"}, "Be brief.", "Be brief."},
        {std::nullopt, {"app"}, std::nullopt, ""},
        {terminal(std::nullopt, "main", std::nullopt),
         {"terminal"},
         std::nullopt,
         "Computer Context:\n- Terminal: (branch: main)"},
        {terminal("/src", "main", "vim"),
         {"terminal"},
         std::nullopt,
         "Computer Context:\n- Terminal: /src (branch: main) running: vim"},
        {terminal(std::nullopt, std::nullopt, std::nullopt),
         {"terminal", "network"},
         std::nullopt,
         "Computer Context:\n- Terminal:"},
    };
    for (const auto& c : cases) EXPECT_EQ(AIService::buildSystemMessage(c.context, c.kinds, c.prompt), c.system);

    MacContext vpnOn = mac;
    vpnOn.vpnActive = true;
    EXPECT_EQ(AIService::buildSystemMessage(vpnOn, {"network"}, {}), "Computer Context:\n- Network: Home (VPN active)");
    vpnOn.vpnActive.reset();
    EXPECT_EQ(AIService::buildSystemMessage(vpnOn, {"network"}, {}), "Computer Context:\n- Network: Home");
}

TEST_F(AIServiceTest, SendsTheSystemTextThePromptTheScreenshotAndTheSelectionWithTheResolvedKey) {
    LogCapture log;
    selection.setSelection("  the text \n");
    AIConfig config = claudeDeck();
    config.llm.systemPrompt = "Be brief.";
    config.llm.imageMaxDimension = 800;
    config.llm.imageJpegQuality = 3.0;
    MacContext mac;
    mac.frontmostAppName = "Safari";

    EXPECT_EQ(press(aiButton(Kinds{"selection", "app", "screen"}), config, mac), "Answer");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "sk-ant-secret");
    EXPECT_EQ(screen.requests(), (std::vector<SimulatedScreenCapture::Request>{{800, 1.0}}));
    const nlohmann::json body = lastBody();
    EXPECT_EQ(body["model"], "test-model");
    EXPECT_EQ(body["max_tokens"], 1024);
    EXPECT_EQ(body["temperature"], 0.7);
    EXPECT_EQ(body["system"], "Be brief.\n\nComputer Context:\n- Active app: Safari");
    EXPECT_EQ(body["messages"], nlohmann::json::parse(R"([{"role":"user","content":[
        {"type":"text","text":"Summarise"},
        {"type":"image","source":{"type":"base64","media_type":"image/jpeg","data":"/9j/2Q=="}},
        {"type":"text","text":"Selected text:\n  the text \n"}]}])"));
    EXPECT_FALSE(log.contains("sk-ant-secret"));
}

TEST_F(AIServiceTest, WithoutContextKeyOnlyTheAppLineAndWithoutSystemTextNoSystemTurn) {
    MacContext mac;
    mac.frontmostAppName = "Safari";
    mac.networkSSID = "Home";
    EXPECT_EQ(press(aiButton(), deck("openai", "$secret{openai-key}"), mac), "Answer");
    EXPECT_EQ(lastBody()["messages"][0],
              (nlohmann::json{{"role", "system"}, {"content", "Computer Context:\n- Active app: Safari"}}));

    EXPECT_EQ(press(aiButton(Kinds{}), deck("openai", "$secret{openai-key}"), mac), "Answer");
    EXPECT_EQ(lastBody()["messages"], nlohmann::json::parse(R"([{"role":"user","content":"Summarise"}])"));
    EXPECT_TRUE(screen.requests().empty());
    EXPECT_EQ(selection.captures(), 0);
}

TEST_F(AIServiceTest, EachFailureHasItsTextAndSendsNothing) {
    qputenv("CORVANE_TEST_EMPTY_KEY", "");
    ButtonConfig noPrompt = aiButton();
    noPrompt.prompt.reset();
    ButtonConfig emptyPrompt = aiButton();
    emptyPrompt.prompt = "";
    const SecretResolutionError missing{SecretResolutionError::Kind::missingSecret, "absent", secrets.service()};
    const struct {
        ButtonConfig button;
        AIConfig config;
        AIServiceError error;
    } cases[] = {
        {noPrompt, claudeDeck(), AIServiceError::aiMissingPrompt("ask")},
        {emptyPrompt, deck("ollama", "$secret{absent}"), AIServiceError::aiMissingPrompt("ask")},
        // The key is resolved first, even for a provider that uses none.
        {aiButton(), deck("ollama", "$secret{absent}"),
         AIServiceError::aiProviderError("API key resolution failed: " + missing.describe())},
        {aiButton(), deck("openai", "$env{CORVANE_TEST_EMPTY_KEY}"),
         AIServiceError::aiProviderError(
             "API key missing for OpenAI. Add it via the tray menu \u2192 Manage Secrets.")},
        {aiButton(), deck("Claude"),
         AIServiceError::aiProviderError(
             "API key missing for Claude. Add it via the tray menu \u2192 Manage Secrets.")},
        {aiButton(), deck("gemini", "$secret{claude-key}"),
         AIServiceError::aiProviderError("Unknown LLM provider: 'gemini'. Use 'claude', 'openai', or 'ollama'.")},
    };
    for (const auto& c : cases) EXPECT_EQ(press(c.button, c.config).error(), c.error) << c.error.text;
    EXPECT_TRUE(server.requests().empty());
    qunsetenv("CORVANE_TEST_EMPTY_KEY");
}

TEST_F(AIServiceTest, CaptureFailuresEndThePressBeforeTheModelIsAsked) {
    LogCapture log;
    selection.setSelection(" \n\t ");
    // The screenshot comes first, and the missing selection still fails the press.
    EXPECT_EQ(press(aiButton(Kinds{"selection", "screen"}), claudeDeck()).error(),
              AIServiceError::aiNoSelection("ask"));
    EXPECT_EQ(screen.requests().size(), 1u);
    EXPECT_EQ(selection.captures(), 1);
    EXPECT_EQ(log.messages("AIService").back(), "Selection context requested but no text is selected");

    selection.setSelection(std::nullopt);
    EXPECT_EQ(press(aiButton(Kinds{"selection"}), claudeDeck()).error(), AIServiceError::aiNoSelection("ask"));

    screen.setResult(std::unexpected(ScreenCaptureError::noActiveWindow()));
    EXPECT_EQ(press(aiButton(Kinds{"screen", "selection"}), claudeDeck()).error(),
              AIServiceError::aiScreenCaptureFailed("No active window found to capture."));
    EXPECT_EQ(selection.captures(), 2);
    EXPECT_TRUE(log.contains("Screen capture failed: No active window found to capture."));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AIServiceTest, AFailedModelRequestIsAProviderErrorWithItsDescription) {
    LogCapture log;
    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::json(529, R"({"error":"overloaded"})"); });
    EXPECT_EQ(press(aiButton(), claudeDeck()).error(),
              AIServiceError::aiProviderError(R"(API error (529): {"error":"overloaded"})"));
    EXPECT_TRUE(log.contains(R"(LLM call failed: API error (529): {"error":"overloaded"})"));

    AIConfig closed = deck("ollama");
    closed.llm.baseURL = "http://127.0.0.1:1";
    EXPECT_EQ(press(aiButton(), closed).error(),
              AIServiceError::aiProviderError("Ollama is not running. Start it with: ollama serve"));
}

TEST_F(AIServiceTest, AClientIsKeptWhileTheProviderTextTheKeyAndTheBaseURLStayTheSame) {
    LogCapture log;
    const auto createdLines = [&] {
        std::vector<QString> lines;
        for (const QString& line : log.messages("AIService"))
            if (line.startsWith("Created")) lines.push_back(line);
        return lines;
    };
    const auto created = [&] { return createdLines().size(); };
    EXPECT_TRUE(press(aiButton(), claudeDeck()));
    EXPECT_TRUE(press(aiButton(), claudeDeck()));
    EXPECT_EQ(created(), 1u);
    // A failed choice leaves the cached client alone.
    EXPECT_FALSE(press(aiButton(), deck("gemini")));
    EXPECT_TRUE(press(aiButton(), claudeDeck()));
    EXPECT_EQ(created(), 1u);

    // The provider text as written, and the resolved key, are part of the settings.
    EXPECT_TRUE(press(aiButton(), deck("Anthropic", "$secret{claude-key}")));
    EXPECT_EQ(createdLines().back(), "Created Anthropic LLM provider");
    keyring.setItem(secrets.service(), "claude-key", "sk-ant-rotated");
    EXPECT_TRUE(press(aiButton(), deck("Anthropic", "$secret{claude-key}")));
    EXPECT_EQ(server.requests().back().header("x-api-key"), "sk-ant-rotated");
    EXPECT_EQ(created(), 3u);

    // A new address of the local server applies at once.
    FakeHttpServer moved{modelServer};
    EXPECT_TRUE(press(aiButton(), deck("ollama")));
    AIConfig movedDeck = deck("ollama");
    movedDeck.llm.baseURL = moved.baseAddress().toStdString();
    EXPECT_TRUE(press(aiButton(), movedDeck));
    EXPECT_EQ(moved.requests().size(), 1u);
    EXPECT_FALSE(log.contains("sk-ant"));
}

class AIServiceSpeechTest : public AIServiceTest {
protected:
    static AIConfig speechDeck(std::string provider, std::optional<std::string> apiKey = std::nullopt) {
        AIConfig config;
        config.tts = AITTSConfig{std::move(provider), std::move(apiKey), "alloy", std::nullopt};
        return config;
    }
    std::expected<void, AIService::SpeechFailure> speak(const AIConfig& config, std::optional<std::string> voice = {}) {
        ButtonConfig button = aiButton();
        button.voice = std::move(voice);
        player.endNextAtStart(PlaybackEnd::finished());
        return run(ai.speak("Hello", button, config));
    }
};

TEST_F(AIServiceSpeechTest, SpeaksInTheButtonsVoiceOrElseTheDecks) {
    EXPECT_TRUE(speak(speechDeck("OpenAI", "$secret{openai-key}"), "echo"));
    EXPECT_TRUE(speak(speechDeck("OpenAI", "$secret{openai-key}")));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer sk-oai-secret");
    const auto sent = [&](std::size_t index) {
        return nlohmann::json::parse(server.requests()[index].body.toStdString());
    };
    EXPECT_EQ(sent(0)["voice"], "echo");
    EXPECT_EQ(sent(1)["voice"], "alloy");
    EXPECT_EQ(sent(1)["speed"], 1.0);
    EXPECT_EQ(sent(1)["input"], "Hello");
}

TEST_F(AIServiceSpeechTest, FailuresOfTheSettingsAreTheirOwnErrors) {
    const auto failure = [](auto cause) { return AIService::SpeechFailure{std::move(cause)}; };
    const SecretResolutionError missing{SecretResolutionError::Kind::missingSecret, "absent", secrets.service()};
    EXPECT_EQ(speak(AIConfig{}).error(), failure(TTSFailure(TTSError::notConfigured())));
    EXPECT_EQ(speak(speechDeck("espeak")).error(), failure(TTSFailure(TTSError::notConfigured())));
    EXPECT_EQ(speak(speechDeck("openai")).error(), failure(TTSFailure(TTSError::missingAPIKey())));
    EXPECT_EQ(speak(speechDeck("system", "$secret{absent}")).error(), failure(missing));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(synthesizer.started().empty());
}

}  // namespace
}  // namespace corvane
