#pragma once

#include <string>
#include <variant>

namespace corvane {

// The language-model clients' own errors, and the AI service's when it cannot choose a
// client. Its user-facing text is describe().
struct LLMError {
    // The client's display name ("Claude", "OpenAI").
    struct MissingAPIKey {
        std::string providerName;
        bool operator==(const MissingAPIKey&) const = default;
    };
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
    struct ResponseParsingFailed {
        std::string message;
        bool operator==(const ResponseParsingFailed&) const = default;
    };
    // Shown as the message alone.
    struct ProviderUnavailable {
        std::string message;
        bool operator==(const ProviderUnavailable&) const = default;
    };

    std::variant<MissingAPIKey, NetworkError, APIError, ResponseParsingFailed, ProviderUnavailable> value;

    static LLMError missingAPIKey(std::string providerName) { return {MissingAPIKey{std::move(providerName)}}; }
    static LLMError networkError(std::string message) { return {NetworkError{std::move(message)}}; }
    static LLMError apiError(int statusCode, std::string message) { return {APIError{statusCode, std::move(message)}}; }
    static LLMError responseParsingFailed(std::string message) { return {ResponseParsingFailed{std::move(message)}}; }
    static LLMError providerUnavailable(std::string message) { return {ProviderUnavailable{std::move(message)}}; }

    bool operator==(const LLMError&) const = default;

    std::string describe() const;
};

}  // namespace corvane
