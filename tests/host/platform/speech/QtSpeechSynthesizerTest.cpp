/*
 * Speaks real utterances through a speech-dispatcher started for the test and checks two things:
 * the end reported to the callback and the sound that was captured. The fixture starts the sound
 * capture, then a daemon configured in the capture's home, then the synthesizer, which therefore
 * finds the daemon already listening. say() speaks and runs the event loop until the end callback
 * arrives, after which a test calls measure() for what was heard. The rate mapping is checked on
 * its own, without the fixture.
 */
#include "host/platform/speech/QtSpeechSynthesizer.h"
#include "tests/host/platform/audio/SoundCapture.h"
#include "tests/host/platform/speech/PrivateSpeechDispatcher.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

const std::string sentence = "Hello there, this is a test of the speech output on the desktop.";

TEST(QtSpeechSynthesizerRateTest, SpeedsMapOntoTheEnginesRateAroundTheNormalOne) {
    // The two sides of normal speed use different divisors: 2.0 gives (340 - 170) / 279 and 0.5
    // gives (85 - 170) / 90. The rate reaches 1 at 449 / 170 and -1 at 80 / 170 and stays there
    // beyond, as 10.0 and 0.0 show. NaN maps to the normal rate, 0.
    const std::vector<std::pair<double, double>> cases = {
        {1.0, 0.0},          {2.0, 170.0 / 279.0}, {449.0 / 170.0, 1.0}, {10.0, 1.0},
        {0.5, -85.0 / 90.0}, {80.0 / 170.0, -1.0}, {0.0, -1.0},          {std::nan(""), 0.0},
    };
    for (const auto& [speed, rate] : cases) EXPECT_NEAR(QtSpeechSynthesizer::rateFor(speed), rate, 1e-9) << speed;
}

class QtSpeechSynthesizerTest : public SoundOutputTest {
protected:
    // Optional, so that a skipped test constructs none of them.
    std::optional<SoundCapture> sound;
    std::optional<PrivateSpeechDispatcher> dispatcher;
    std::optional<QtSpeechSynthesizer> synthesizer;

    void SetUp() override {
        SoundOutputTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // daemon would be started anyway.
        if (IsSkipped()) return;
        sound.emplace();
        dispatcher.emplace(sound->home());
        // A fatal failure here leaves SetUp and keeps the test body from running, so the bodies
        // can use the synthesizer without checking it.
        ASSERT_TRUE(dispatcher->isListening()) << dispatcher->log().toStdString();
        synthesizer.emplace();
    }
    void TearDown() override {
        // The client goes before its daemon; resetting an optional that SetUp left empty does
        // nothing.
        synthesizer.reset();
        dispatcher.reset();
    }

    // Speaks and waits for the end.
    std::optional<PlaybackEnd> say(SpeechSynthesizer::Utterance utterance) {
        std::optional<PlaybackEnd> end;
        // The handle stays in a local until the wait is over, and the callback writes to a
        // variable declared before it.
        const auto speech = synthesizer->speak(std::move(utterance), [&](PlaybackEnd ended) { end = ended; });
        EXPECT_TRUE(waitUntil([&] { return end.has_value(); }, 20s)) << dispatcher->log().toStdString();
        return end;
    }
};

TEST_F(QtSpeechSynthesizerTest, SpeaksToTheSoundOutputAndReportsTheEnd) {
    EXPECT_EQ(say({sentence, std::nullopt, std::nullopt}), PlaybackEnd::finished());
    const auto played = sound->measure();
    ASSERT_TRUE(played);
    // A finished end alone would also pass for silence, so length and loudness are checked too.
    EXPECT_GT(played->audibleSeconds, 1.0);
    EXPECT_GT(played->rmsAmplitude, 0.01);
}

TEST_F(QtSpeechSynthesizerTest, SpeedTwoIsShorterThanTheNormalSpeed) {
    ASSERT_EQ(say({sentence, std::nullopt, 1.0}), PlaybackEnd::finished());
    const auto normal = sound->measure();
    ASSERT_EQ(say({sentence, std::nullopt, 2.0}), PlaybackEnd::finished());
    const auto fast = sound->measure();
    ASSERT_TRUE(normal && fast);
    // With 4.0 s at normal speed, the fast reading must stay under 3.2 s. This relies on a
    // measurement covering only what was spoken since the previous one.
    EXPECT_LT(fast->audibleSeconds, normal->audibleSeconds * 0.8)
        << normal->audibleSeconds << " s at 1.0, " << fast->audibleSeconds << " s at 2.0";
    // Keeps a nearly silent utterance from passing as a short one.
    EXPECT_GT(fast->rmsAmplitude, 0.01);
}

TEST_F(QtSpeechSynthesizerTest, ListsTheInstalledVoicesAndSpeaksWithOne) {
    const std::vector<SpeechVoice> voices = run(synthesizer->voices());
    ASSERT_FALSE(voices.empty());
    // back() needs the non-empty list asserted above.
    EXPECT_EQ(say({"Another voice.", voices.back(), std::nullopt}), PlaybackEnd::finished());
    EXPECT_TRUE(sound->measure());
}

TEST_F(QtSpeechSynthesizerTest, ATextWithNothingToSayEndsAtOnce) {
    EXPECT_EQ(say({" \n", std::nullopt, std::nullopt}), PlaybackEnd::finished());
    EXPECT_FALSE(sound->measure());
}

TEST_F(QtSpeechSynthesizerTest, ANewTextStopsTheOneStillSpeaking) {
    std::optional<PlaybackEnd> firstEnd;
    const auto first =
        synthesizer->speak({sentence, std::nullopt, std::nullopt}, [&](PlaybackEnd end) { firstEnd = end; });
    // The first handle is still held here, so it is the new text that ends the first one, not the
    // loss of its handle.
    EXPECT_EQ(say({"Second.", std::nullopt, std::nullopt}), PlaybackEnd::finished());
    EXPECT_EQ(firstEnd, PlaybackEnd::stopped());
}

TEST_F(QtSpeechSynthesizerTest, WithoutSpeechDispatcherNothingStarts) {
    // Must come before the synthesizer below, which is to find the unreachable address; the
    // fixture's own daemon keeps running meanwhile.
    const PrivateSpeechDispatcher::Unreachable unreachable;
    QtSpeechSynthesizer elsewhere;
    std::optional<PlaybackEnd> end;
    const auto speech =
        elsewhere.speak({sentence, std::nullopt, std::nullopt}, [&](PlaybackEnd ended) { end = ended; });
    ASSERT_TRUE(waitUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->kind, PlaybackEnd::Kind::failedToStart);
    EXPECT_FALSE(end->message.empty());
    EXPECT_TRUE(run(elsewhere.voices()).empty());
}

}  // namespace
}  // namespace corvane::host_test
