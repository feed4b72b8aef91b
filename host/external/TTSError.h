#pragma once

#include <string>
#include <variant>

namespace corvane {

// The errors of speech output: the providers' own, and the AI service's when it cannot choose
// a provider. Its user-facing text is describe().
struct TTSError {
    struct NetworkError {
        std::string message;
        bool operator==(const NetworkError&) const = default;
    };
    // Any reply status but 200, with the reply's body text.
    struct APIError {
        int statusCode = 0;
        std::string message;
        bool operator==(const APIError&) const = default;
    };
    struct AudioPlaybackFailed {
        std::string message;
        bool operator==(const AudioPlaybackFailed&) const = default;
    };
    struct MissingAPIKey {
        bool operator==(const MissingAPIKey&) const = default;
    };
    struct NotConfigured {
        bool operator==(const NotConfigured&) const = default;
    };

    std::variant<NetworkError, APIError, AudioPlaybackFailed, MissingAPIKey, NotConfigured> value;

    static TTSError networkError(std::string message) { return {NetworkError{std::move(message)}}; }
    static TTSError apiError(int statusCode, std::string message) { return {APIError{statusCode, std::move(message)}}; }
    static TTSError audioPlaybackFailed(std::string message) { return {AudioPlaybackFailed{std::move(message)}}; }
    static TTSError missingAPIKey() { return {MissingAPIKey{}}; }
    static TTSError notConfigured() { return {NotConfigured{}}; }

    bool operator==(const TTSError&) const = default;

    std::string describe() const;
};

}  // namespace corvane
