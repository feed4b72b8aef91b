/*
 * Checks the texts that speech failures show to the user, and the simulated provider that other
 * tests can use in place of a real one. The provider is covered here so that a test relying on its
 * records and preset results can trust them.
 */
#include "host/external/TTSFailure.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedTTSProvider.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(TTSErrorTest, DescriptionsAreTheUserTexts) {
    // A failure can hold a speech error, a transport error or a JSON error. The last two give
    // their message unchanged, while speech errors add a prefix or have a fixed text.
    const std::vector<std::pair<TTSFailure, std::string>> cases = {
        {TTSError::networkError("Invalid response from OpenAI TTS API"),
         "TTS network error: Invalid response from OpenAI TTS API"},
        {TTSError::apiError(401, "bad key"), "TTS API error (401): bad key"},
        {TTSError::audioPlaybackFailed("no sound"), "Audio playback failed: no sound"},
        {TTSError::missingAPIKey(), "TTS API key missing. Add it via the tray menu \u2192 Manage Secrets."},
        {TTSError::notConfigured(), "TTS not configured. Add tts: section to ai: config."},
        {HttpTransportError{HttpTransportError::Kind::timedOut, "The request timed out"}, "The request timed out"},
        {TTSFailure::JSONError{"Invalid number value (not finite) in JSON write"},
         "Invalid number value (not finite) in JSON write"},
    };
    for (const auto& [failure, description] : cases) EXPECT_EQ(failure.describe(), description);
}

TEST(SimulatedTTSProviderTest, RecordsEachSpeechAndEndsItWithTheResultSet) {
    SimulatedTTSProvider provider("OpenAI TTS");
    EXPECT_EQ(provider.name(), "OpenAI TTS");
    // Without a result set, a speech succeeds.
    EXPECT_TRUE(host_test::run(provider.speak("One", std::nullopt, 1.0)));
    provider.setResult(std::unexpected(TTSError::audioPlaybackFailed("no output")));
    EXPECT_EQ(host_test::run(provider.speak("Two", "nova", std::nullopt)),
              TTSResult(std::unexpected(TTSError::audioPlaybackFailed("no output"))));
    // The failed speech is recorded too, and a voice or speed that was left out stays empty
    // instead of being filled with a default.
    EXPECT_EQ(provider.spoken(),
              (std::vector<SimulatedTTSProvider::Speech>{{"One", std::nullopt, 1.0}, {"Two", "nova", std::nullopt}}));
}

}  // namespace
}  // namespace corvane
