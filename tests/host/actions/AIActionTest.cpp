/*
 * Presses a simulated "ai" button and checks how the model's answer is delivered, or which error
 * the press ends with. The fixture wires the action to an AI service that talks to a local fake
 * HTTP server, while keyboard, clipboard, speech and screen are simulated. A test first changes
 * the deck or makes a device fail, then calls press, and afterwards reads the outcome, the
 * requests the server received and what the devices recorded. The parameterised test does this for
 * combinations of output setting, available speech and failing devices.
 */
#include "host/actions/AIAction.h"
#include "host/config/HostConfigReading.h"
#include "host/external/AIService.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/actions/SimulatedKeyboardDesk.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedAudioPlayer.h"
#include "tests/host/support/simulated/SimulatedScreenCapture.h"
#include "tests/host/support/simulated/SimulatedSelectionCapture.h"
#include "tests/host/support/simulated/SimulatedSpeechSynthesizer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::LogCapture;
using host_test::run;
using Output = ButtonConfig::AIOutput;

// Both views return the same deck, so a test changes what the action sees by editing one member.
// The action looks it up at each press, which is why edits made after construction take effect.
struct DeckReading final : HostConfigReading {
    const std::optional<Config>& configured() const override { return deck; }
    const std::optional<Config>& effective() const override { return deck; }
    std::optional<Config> deck;
};

// A desk whose language model is a local model server that answers "Answer", with speech by
// the system synthesizer.
class AIActionTest : public ::testing::Test {
protected:
    AIActionTest() {
        Config config;
        config.ai = AIConfig{};
        config.ai->llm.provider = "ollama";
        config.ai->llm.model = "test-model";
        // Members are initialised before the constructor body runs, so the server already has its
        // address here.
        config.ai->llm.baseURL = server.baseAddress().toStdString();
        config.ai->tts = AITTSConfig{"system", std::nullopt, std::nullopt, std::nullopt};
        // Keystrokes with Return: an answer is still pasted, without Return.
        config.injection = InjectionConfig(InjectionMode::keystrokes, true, true, 0);
        reading.deck = std::move(config);
    }

    // The prompt has a default so that most tests name only the output setting; an explicit
    // nullopt stands for a button without one. The id "ask" is what errors and log lines refer to.
    ActionOutcome press(std::optional<std::string> output, std::optional<std::string> prompt = "Summarise") {
        ButtonConfig button;
        button.id = "ask";
        button.action = "ai";
        button.prompt = std::move(prompt);
        button.output = std::move(output);
        return run(action.executeAI(button, std::nullopt));
    }

    // Declaration order matters from here on: members are built top to bottom, and the HTTP
    // client, the service and the action each take objects declared above them. Destruction runs
    // the other way, so the action goes first and the server last.
    FakeHttpServer server{
        [](const FakeHttpRequest&) { return FakeHttpReply::json(200, R"({"message":{"content":"Answer"}})"); }};
    host_test::SimulatedKeyboardDesk desk;
    QtHttpClient http{desk.clock};
    SimulatedScreenCapture screen;
    SimulatedSelectionCapture selection;
    SecretResolver secrets;
    SimulatedAudioPlayer player;
    SimulatedSpeechSynthesizer synthesizer;
    AIService ai{screen, selection, secrets, http, desk.clock, player, synthesizer};
    DeckReading reading;
    AIAction action{ai, desk.injector, reading};
};

TEST_F(AIActionTest, ADeckWithoutAIOrAButtonWithoutPromptIsRefusedBeforeTheModelIsAsked) {
    // Must exist before the first press, whose log line is checked at the end.
    LogCapture log;
    EXPECT_EQ(press("inject", std::nullopt).error(), InjectionError::aiMissingPrompt("ask"));
    EXPECT_EQ(press("inject", "").error(), InjectionError::aiMissingPrompt("ask"));
    reading.deck->ai.reset();
    EXPECT_EQ(press("inject").error(), InjectionError::aiNotConfigured("ask"));
    reading.deck.reset();
    // Deck and prompt are both missing here, and the configuration error wins, so the deck is
    // checked before the prompt.
    EXPECT_EQ(press("inject", std::nullopt).error(), InjectionError::aiNotConfigured("ask"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(log.messages("TextInjection").front(),
              "executeAI: button='ask', hasConfig=true, hasAI=true, prompt='nil'");
    EXPECT_EQ(log.messages("TextInjection").back(),
              "executeAI: ai config is nil \u2014 check that ai: section exists in buttons.yaml");
}

TEST_F(AIActionTest, TheAIServicesFailuresAreThePressErrorsOfTheSameName) {
    const struct {
        AIServiceError error;
        InjectionError expected;
    } cases[] = {
        {AIServiceError::aiMissingPrompt("a"), InjectionError::aiMissingPrompt("a")},
        {AIServiceError::aiProviderError("boom"), InjectionError::aiProviderError("boom")},
        {AIServiceError::aiScreenCaptureFailed("dark"), InjectionError::aiScreenCaptureFailed("dark")},
        {AIServiceError::aiNoSelection("a"), InjectionError::aiNoSelection("a")},
    };
    for (const auto& c : cases) EXPECT_EQ(AIAction::injectionError(c.error), c.expected);

    // The same translation seen through a whole press: the service's own message about the unknown
    // provider arrives behind the prefix of the press error.
    reading.deck->ai->llm.provider = "gemini";
    EXPECT_EQ(press("inject").error().errorDescription(),
              "AI provider error: Unknown LLM provider: 'gemini'. Use 'claude', 'openai', or 'ollama'.");
}

// How each output setting delivers the answer, when pasting or speaking works or fails.
struct OutputCase {
    std::optional<std::string> output;
    bool speechConfigured;
    bool pasteWorks;
    bool speechWorks;
    ActionOutcome outcome;
    // True once the clipboard was written, even if the key events then fail: "inject" with a
    // broken paste still expects it.
    bool pasted;
    // True once the synthesizer was started, even if playback then fails.
    bool spoken;
};

// Adds only the parameter interface, because the fixture already derives from ::testing::Test and
// TestWithParam would bring in a second copy of that base.
class AIActionOutputTest : public AIActionTest, public ::testing::WithParamInterface<OutputCase> {};

const InjectionError notConfigured =
    InjectionError::aiProviderError("TTS not configured. Add tts: section to ai: config.");
// The ending "no sound" is the reason handed to the synthesizer in the test below; the two must
// stay the same.
const InjectionError speechFailed = InjectionError::aiProviderError("TTS failed: Audio playback failed: no sound");
// A default-constructed outcome holds no error, which is how success is expressed.
const ActionOutcome success{};
const ActionOutcome pasteFailed = std::unexpected(InjectionError::eventCreationFailed());

TEST_P(AIActionOutputTest, DeliversTheAnswerByTheOutputSetting) {
    const OutputCase& c = GetParam();
    if (!c.speechConfigured) reading.deck->ai->tts.reset();
    // Fails only the key events, so the answer still reaches the clipboard before the paste goes
    // wrong.
    desk.keys.setKeyEventsFail(!c.pasteWorks);
    synthesizer.endNextAtStart(c.speechWorks ? PlaybackEnd::finished() : PlaybackEnd::failedToStart("no sound"));

    EXPECT_EQ(press(c.output), c.outcome);
    // Delivery problems do not cause a second request, and "speak" without speech settings still
    // costs one.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(!desk.clipboard.writes().empty(), c.pasted);
    if (c.pasted && c.pasteWorks) {
        EXPECT_EQ(desk.clipboard.data("text/plain"), "Answer");
        // Exactly one event is expected, a key with Control, which also proves that no Return
        // follows although the deck asks for it.
        const std::vector<SimulatedKeyEvents::Event> paste{KeyCombination{9, ModifierFlag::control}};
        EXPECT_EQ(desk.keys.events(), paste);
    }
    EXPECT_EQ(synthesizer.started().size(), c.spoken ? 1u : 0u);
    if (c.spoken) {
        EXPECT_EQ(synthesizer.started()[0].text, "Answer");
    }
}

// The setting is case-sensitive: "Both" is not "both" and is spoken like a missing setting. With
// "both", one working way is enough, so a failed paste with working speech is a success and the
// paste's error is dropped.
INSTANTIATE_TEST_SUITE_P(
    Outputs, AIActionOutputTest,
    ::testing::Values(OutputCase{"inject", true, true, true, success, true, false},
                      OutputCase{"inject", true, false, true, pasteFailed, true, false},
                      OutputCase{std::nullopt, true, true, true, success, false, true},
                      OutputCase{"Both", true, true, true, success, false, true},
                      OutputCase{"speak", true, true, false, std::unexpected(speechFailed), false, true},
                      OutputCase{"speak", false, true, true, std::unexpected(notConfigured), false, false},
                      OutputCase{"both", true, true, true, success, true, true},
                      OutputCase{"both", true, false, true, success, true, true},
                      OutputCase{"both", true, true, false, success, true, true},
                      OutputCase{"both", false, true, true, success, true, false},
                      // Neither way delivered the answer: the paste's error.
                      OutputCase{"both", true, false, false, pasteFailed, true, true},
                      OutputCase{"both", false, false, true, pasteFailed, true, false}));

}  // namespace
}  // namespace corvane
