/*
 * Turns each kind of speech error into the sentence shown to the user, adding the carried message
 * or status code where there is one.
 */
#include "host/external/TTSError.h"

namespace corvane {

namespace {

// One overload per alternative of the variant: std::visit does not compile while an alternative
// has none, so a new error kind needs its text here.
struct DescribeTTSError {
    std::string operator()(const TTSError::NetworkError& error) const { return "TTS network error: " + error.message; }
    std::string operator()(const TTSError::APIError& error) const {
        return "TTS API error (" + std::to_string(error.statusCode) + "): " + error.message;
    }
    std::string operator()(const TTSError::AudioPlaybackFailed& error) const {
        return "Audio playback failed: " + error.message;
    }
    std::string operator()(const TTSError::MissingAPIKey&) const {
        return "TTS API key missing. Add it via the tray menu \u2192 Manage Secrets.";
    }
    std::string operator()(const TTSError::NotConfigured&) const {
        return "TTS not configured. Add tts: section to ai: config.";
    }
};

}  // namespace

std::string TTSError::describe() const { return std::visit(DescribeTTSError{}, value); }

}  // namespace corvane
