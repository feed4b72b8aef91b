/*
 * Tests the speech provider that hands text to the system's speech synthesizer, here a simulated
 * one that records each utterance and ends it when a test says so. A speech is started as a
 * waiting task and returns when the synthesizer reports an end, when a newer speech displaces it
 * or when its time limit on the simulated clock runs out. Ends are delivered through the event
 * loop, which is why the tests look at a speech through the fixture's hasReturned and resultOf.
 */
#include "host/external/SystemTTSProvider.h"
#include "tests/host/external/SpeechProviderFixture.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedSpeechSynthesizer.h"

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;
using Utterance = SpeechSynthesizer::Utterance;

class SystemTTSProviderTest : public SpeechProviderFixture {
protected:
    SimulatedSpeechSynthesizer synthesizer;
    SystemTTSProvider provider{synthesizer, clock};

    SystemTTSProviderTest() {
        // The order matters: two names contain "Samantha", and the tests refer to the voices by
        // their position here.
        synthesizer.setVoices({{"English (America)", "en_US"},
                               {"Samantha", "en_US"},
                               {"German", "de_DE"},
                               {"Samantha (Enhanced)", "en_US"}});
    }
};

TEST_F(SystemTTSProviderTest, SpeaksWithTheDefaultVoiceAndReturnsWhenTheSpeechHasFinished) {
    LogCapture log;
    auto speech = start(provider, "Hello world");
    EXPECT_EQ(synthesizer.started(), (std::vector<Utterance>{{"Hello world", std::nullopt, std::nullopt}}));
    EXPECT_EQ(log.messages("SystemTTS"), std::vector<QString>{"System TTS: 11 chars, voice: default"});

    // Without this check a provider that returned as soon as the speech was started would pass
    // too.
    EXPECT_FALSE(hasReturned(speech));
    synthesizer.end(PlaybackEnd::finished());
    EXPECT_TRUE(resultOf(speech));
}

TEST_F(SystemTTSProviderTest, AVoiceIsTheFirstWhoseNameContainsTheTextInAnyCase) {
    const std::vector<SpeechVoice> installed = run(synthesizer.voices());
    // "samantha" fits voices 1 and 3 and gives 1, the earlier one. "glish (Am" shows that a match
    // may start inside a word, and an empty text is contained in every name, so it gives the first
    // voice.
    const std::vector<std::pair<std::string, std::optional<SpeechVoice>>> cases = {
        {"samantha", installed[1]}, {"ENHANCED", installed[3]}, {"glish (Am", installed[0]},
        {"", installed[0]},         {"Klingon", std::nullopt},
    };
    for (const auto& [name, voice] : cases) EXPECT_EQ(SystemTTSProvider::matchingVoice(installed, name), voice) << name;
}

TEST_F(SystemTTSProviderTest, PassesTheChosenVoiceAndTheSpeed) {
    LogCapture log;
    auto matched = start(provider, "Hallo", "germ", 2.0);
    auto unmatched = start(provider, "Hi", "Klingon", 0.5);
    // A name that matches no voice is not an error: the speech goes ahead with the default voice
    // and keeps its speed.
    EXPECT_EQ(synthesizer.started(),
              (std::vector<Utterance>{{"Hallo", SpeechVoice{"German", "de_DE"}, 2.0}, {"Hi", std::nullopt, 0.5}}));
    // The log shows the voice as it was asked for, so "Klingon" appears although the default voice
    // speaks.
    EXPECT_EQ(log.messages("SystemTTS"),
              (std::vector<QString>{"System TTS: 5 chars, voice: germ", "System TTS: 2 chars, voice: Klingon"}));
    // One end is enough for both: the first speech was already stopped when the second one
    // started.
    synthesizer.end(PlaybackEnd::finished());
    EXPECT_TRUE(resultOf(matched));
    EXPECT_TRUE(resultOf(unmatched));
}

TEST_F(SystemTTSProviderTest, ASpeechEndsOnFinishStopOrEngineError) {
    // Only a failure to start is passed on as an error, with the engine's message. An error in the
    // middle of a speech counts as a normal end, as does a stop.
    const std::vector<std::pair<PlaybackEnd, TTSResult>> cases = {
        {PlaybackEnd::finished(), {}},
        {PlaybackEnd::stopped(), {}},
        {PlaybackEnd::failedWhilePlaying("Playback error"), {}},
        {PlaybackEnd::failedToStart("Connection to speech-dispatcher failed"),
         std::unexpected(TTSError::audioPlaybackFailed("Connection to speech-dispatcher failed"))},
    };
    for (const auto& [end, result] : cases) {
        auto speech = start(provider, "Hello");
        synthesizer.end(end);
        EXPECT_EQ(resultOf(speech), result) << end.message;
    }
}

TEST_F(SystemTTSProviderTest, SpeechStillGoingLongPastWhatTheTextNeedsIsStoppedAndFails) {
    // 10 s to start and 150 ms for each of the 100 characters, at the given speed; speeds
    // under a quarter count as a quarter.
    const std::string text(100, 'a');
    struct Case {
        std::optional<double> speed;
        std::chrono::milliseconds allowance;
        const char* shown;
    };
    // At normal speed 100 characters take 15 s, plus 10 s to start: 25 s. Speed 2 halves the 15 s,
    // giving 17.5 s, which the message rounds to 18. Speed 0.1 is raised to 0.25, so 15 s becomes
    // 60 s and the limit 70 s; a speed that is not a number gets the same limit.
    const std::vector<Case> cases = {
        {std::nullopt, 25s, "25"}, {1.0, 25s, "25"}, {2.0, 17500ms, "18"},
        {0.5, 40s, "40"},          {0.1, 70s, "70"}, {std::nan(""), 70s, "70"},
    };
    for (const Case& each : cases) {
        auto speech = start(provider, text, std::nullopt, each.speed);
        // Stops one millisecond short of the limit, so the two checks pin it exactly.
        clock.advance(each.allowance - 1ms);
        EXPECT_FALSE(hasReturned(speech)) << each.shown;
        clock.advance(1ms);
        const TTSResult result = resultOf(speech);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().describe(), std::string("Audio playback failed: the speech was still playing after ") +
                                                 each.shown + " s, long past what the text needs");
        EXPECT_FALSE(synthesizer.isPlaying());
    }
    // One cancellation for each case: running out of time silences the synthesizer as well as
    // failing the speech.
    EXPECT_EQ(synthesizer.cancelledCount(), static_cast<int>(cases.size()));
}

TEST_F(SystemTTSProviderTest, ANewerSpeechStopsTheOneStillSpeaking) {
    auto first = start(provider, "First");
    auto second = start(provider, "Second");
    // Being displaced counts as success, like any other stop, so the caller of the older speech
    // sees no error.
    EXPECT_TRUE(resultOf(first));
    EXPECT_FALSE(hasReturned(second));
    synthesizer.end(PlaybackEnd::finished());
    EXPECT_TRUE(resultOf(second));
    // Both speeches have withdrawn their time limits; one left behind could fire later, during
    // another speech.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

}  // namespace
}  // namespace corvane::host_test
