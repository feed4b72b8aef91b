/*
 * Checks the speech client from the request to the end of playback, with a fake HTTP server, a
 * simulated player and a simulated clock. A speech is a task: it posts the text, hands the
 * returned audio to the player and returns only when playback has ended. Tests therefore start a
 * speech, wait until it plays or has returned, and then end the playback or advance the clock
 * themselves. Failures are provoked at each stage: writing the body, transport, status, start of
 * playback and overlong playback.
 */
#include "host/external/OpenAITTSProvider.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/external/SpeechProviderFixture.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/UploadWatch.h"
#include "tests/host/support/simulated/SimulatedAudioPlayer.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Bytes that are no text: the player is simulated.
const QByteArray audioBytes = QByteArray("ID3") + char(4) + char(0) + char(0xFF) + "\xFB";

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The HTTP client and the provider share one clock, so a single advance moves both the request's
// time-out and the playback limit.
class OpenAITTSProviderTest : public SpeechProviderFixture {
protected:
    // Unless a test replaces the handler, requests succeed with the audio bytes.
    FakeHttpServer server{[](const FakeHttpRequest&) { return FakeHttpReply::text(200, audioBytes, "audio/mpeg"); }};
    QtHttpClient http{clock};
    SimulatedAudioPlayer player;
    // Declared after the server, the HTTP client and the player because it is constructed from
    // them; members are initialized in the order of their declaration.
    OpenAITTSProvider provider{"sk-tts-789", http, clock, player, server.url()};

    // Starts a speech and waits until its audio plays or it has returned.
    QCoro::Task<TTSResult> speak(std::string text, std::optional<std::string> voice = std::nullopt,
                                 std::optional<double> speed = std::nullopt) {
        auto speech = start(provider, std::move(text), std::move(voice), speed);
        // Either condition ends the wait: a refused request never reaches the player, so waiting
        // for playback alone would run out of time.
        EXPECT_TRUE(waitUntil([&] { return player.isPlaying() || speech.isReady(); }));
        return speech;
    }
    // The result of a speech whose request the server refuses or answers as given.
    TTSResult answered(FakeHttpReply reply) {
        server.setHandler([reply](const FakeHttpRequest&) { return reply; });
        auto speech = speak("Hello");
        return resultOf(speech);
    }
    // Expects a single recorded request, so a test that speaks repeatedly has to clear the list in
    // between. The empty case returns a null value, since back() on an empty list would be
    // undefined.
    json sentBody() const {
        EXPECT_EQ(server.requests().size(), 1u);
        return server.requests().empty() ? json() : json::parse(server.requests().back().body.toStdString());
    }
};

TEST_F(OpenAITTSProviderTest, PostsTheTextWithTheDefaultsAndReturnsWhenTheAudioHasPlayed) {
    LogCapture log;
    auto speech = speak("Hello");
    ASSERT_TRUE(player.isPlaying());

    const FakeHttpRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/audio/speech");
    EXPECT_EQ(request.header("authorization"), "Bearer sk-tts-789");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(sentBody(), json::parse(R"({"model": "tts-1", "input": "Hello", "voice": "nova", "speed": 1.0})"));
    EXPECT_EQ(player.started(), std::vector<QByteArray>{audioBytes});
    EXPECT_EQ(log.messages("OpenAITTS"), std::vector<QString>{"Requesting TTS: 5 chars, voice: nova"});

    // The server's reply alone does not finish the speech; the task stays pending until the player
    // reports its end.
    EXPECT_FALSE(hasReturned(speech));
    player.end(PlaybackEnd::finished());
    EXPECT_TRUE(resultOf(speech));
}

// The voice is not checked against a list of known names: even "Shimmer?" goes to the server as
// given.
TEST_F(OpenAITTSProviderTest, VoiceAndSpeedAreSentAsGiven) {
    LogCapture log;
    auto speech = speak("Hi", "Shimmer?", 2.0);
    EXPECT_EQ(sentBody(), json::parse(R"({"model": "tts-1", "input": "Hi", "voice": "Shimmer?", "speed": 2.0})"));
    EXPECT_EQ(log.messages("OpenAITTS"), std::vector<QString>{"Requesting TTS: 2 chars, voice: Shimmer?"});
    player.end(PlaybackEnd::finished());
    EXPECT_TRUE(resultOf(speech));
}

// The limit is 4096 characters as a reader sees them, not bytes or code points: 4096 accented
// letters, 12288 bytes, pass uncut. With 4097, the first 4093 are kept and "..." fills up to 4096,
// so the dots count towards the limit and no accent is split from its letter.
TEST_F(OpenAITTSProviderTest, TextsOverTheLimitAreCutInUserPerceivedCharacters) {
    // "e" and a combining acute accent: one character of two code points and three bytes.
    const std::string accented = "e\u0301";
    struct Case {
        std::size_t characters;
        std::string sent;
        std::vector<QString> logged;
    };
    const std::vector<Case> cases = {
        {4096, repeated(accented, 4096), {"Requesting TTS: 4096 chars, voice: nova"}},
        {4097,
         repeated(accented, 4093) + "...",
         {"Truncated TTS input from 4097 to 4096 chars", "Requesting TTS: 4096 chars, voice: nova"}},
    };
    for (const Case& each : cases) {
        LogCapture log;
        // Drops the previous round's request, as sentBody expects exactly one.
        server.clearRequests();
        auto speech = speak(repeated(accented, each.characters));
        EXPECT_EQ(sentBody()["input"], each.sent) << each.characters;
        EXPECT_EQ(log.messages("OpenAITTS"), each.logged);
        player.end(PlaybackEnd::finished());
        EXPECT_TRUE(resultOf(speech));
    }
}

// The key must be redacted in the log as well as in the error. A body that is not UTF-8 reads
// "Unknown error", and 201 fails too, since only 200 brings audio. None of these replies may reach
// the player.
TEST_F(OpenAITTSProviderTest, AnyStatusButOkIsAnAPIErrorWithTheBodyText) {
    LogCapture log;
    const TTSResult refused =
        answered(FakeHttpReply::json(401, R"({"error":{"message":"Incorrect API key provided: sk-tts-789"}})"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().describe(),
              R"(TTS API error (401): {"error":{"message":"Incorrect API key provided: [redacted]"}})");
    EXPECT_EQ(log.messages("OpenAITTS").back(),
              R"(OpenAI TTS error 401: {"error":{"message":"Incorrect API key provided: [redacted]"}})");

    EXPECT_EQ(answered(FakeHttpReply::text(500, "\xff\xfe")).error(),
              TTSFailure(TTSError::apiError(500, "Unknown error")));
    EXPECT_EQ(answered(FakeHttpReply::text(201, "created")).error(), TTSFailure(TTSError::apiError(201, "created")));
    EXPECT_TRUE(player.started().empty());
}

TEST_F(OpenAITTSProviderTest, TransportFailuresArePassedOnAndTheRequestTimesOutAfterSixtySeconds) {
    const TTSResult dropped = answered(FakeHttpReply::dropped());
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(std::holds_alternative<HttpTransportError>(dropped.error().cause)) << dropped.error().describe();

    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    // Uses start and not speak, whose wait would last until the speech plays or returns, and
    // neither happens before the clock is moved.
    auto speech = start(provider, "Hello");
    UploadWatch upload(http.network());
    // The dropped request was the first, so the stalled one is the second. The count also shows
    // that the dropped one was not sent again.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    ASSERT_TRUE(upload.waitUntilSent()) << "the time-out counts from the last progress";
    // 59 seconds must leave the speech pending; the one after it completes the sixty.
    clock.advance(59s);
    processEventsFor(20ms);
    EXPECT_FALSE(hasReturned(speech));
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return speech.isReady(); }));
    EXPECT_EQ(resultOf(speech).error(),
              TTSFailure(HttpTransportError{HttpTransportError::Kind::timedOut, "The request timed out"}));
}

// NaN cannot be written as JSON, so the speech fails with the writer's own message before a
// connection is opened.
TEST_F(OpenAITTSProviderTest, ASpeedTheJSONWriterRefusesSendsNothing) {
    auto speech = start(provider, "Hello", std::nullopt, std::nan(""));
    EXPECT_EQ(resultOf(speech).error(),
              TTSFailure(TTSFailure::JSONError{"Invalid number value (not finite) in JSON write"}));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(OpenAITTSProviderTest, AudioThatCannotBePlayedFailsPlayback) {
    // Has to be set before the speech starts, because it applies to the next playback. The HTML
    // page arrives with status 200 and is still handed to the player, whose refusal becomes the
    // error.
    player.endNextAtStart(PlaybackEnd::failedToStart("Could not determine type of stream."));
    const TTSResult result = answered(FakeHttpReply::text(200, "<html>not audio</html>", "text/html"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().describe(), "Audio playback failed: Could not determine type of stream.");
}

// Once the audio has begun, a stop or a decoding error still counts as success; the test above
// shows that a failure to start does not.
TEST_F(OpenAITTSProviderTest, EndsThatStillCountAsPlayed) {
    for (const PlaybackEnd& end : {PlaybackEnd::stopped(), PlaybackEnd::failedWhilePlaying("decoding error")}) {
        auto speech = speak("Hello");
        player.end(end);
        EXPECT_TRUE(resultOf(speech)) << end.message;
    }
}

TEST_F(OpenAITTSProviderTest, AudioStillPlayingLongPastWhatTheTextNeedsIsStoppedAndFails) {
    // 10 s to start and 150 ms for each of the 20 characters.
    auto speech = speak("Twenty characters...");
    // 10000 ms plus 20 times 150 ms makes 13000 ms, so one millisecond less must leave the speech
    // running.
    clock.advance(12999ms);
    EXPECT_FALSE(hasReturned(speech));
    clock.advance(1ms);
    const TTSResult result = resultOf(speech);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().describe(),
              "Audio playback failed: the speech was still playing after 13 s, long past what the text needs");
    EXPECT_FALSE(player.isPlaying());
    // The provider itself has to cancel the playback; returning an error while the audio went on
    // would not be enough.
    EXPECT_EQ(player.cancelledCount(), 1);
}

TEST_F(OpenAITTSProviderTest, ANewerSpeechStopsTheOneStillPlaying) {
    auto first = speak("First");
    // Uses start because the first speech is still playing, which would end the wait in speak at
    // once. Two started playbacks show that the second has taken over.
    auto second = start(provider, "Second");
    ASSERT_TRUE(waitUntil([&] { return player.started().size() == 2; }));
    // The speech that was cut off returns success, as a stopped playback counts as played, and the
    // newer one goes on until its own end.
    EXPECT_TRUE(resultOf(first));
    EXPECT_FALSE(hasReturned(second));
    player.end(PlaybackEnd::finished());
    EXPECT_TRUE(resultOf(second));
}

}  // namespace
}  // namespace corvane::host_test
