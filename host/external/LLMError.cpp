/*
 * Words an LLMError for the user: describe() visits the held variant with DescribeLLMError, whose
 * matching overload builds the sentence.
 */
#include "host/external/LLMError.h"

namespace corvane {

namespace {

// std::visit needs an overload for each alternative, so a kind added to LLMError's variant does
// not compile until it is worded here. NetworkError gets a prefix and advice around its message.
struct DescribeLLMError {
    std::string operator()(const LLMError::MissingAPIKey& error) const {
        return "API key missing for " + error.providerName + ". Add it via the tray menu \u2192 Manage Secrets.";
    }
    std::string operator()(const LLMError::NetworkError& error) const {
        return "Network error: " + error.message + ". Check your internet connection.";
    }
    std::string operator()(const LLMError::APIError& error) const {
        return "API error (" + std::to_string(error.statusCode) + "): " + error.message;
    }
    std::string operator()(const LLMError::ResponseParsingFailed& error) const {
        return "Failed to parse LLM response: " + error.message;
    }
    std::string operator()(const LLMError::ProviderUnavailable& error) const { return error.message; }
};

}  // namespace

std::string LLMError::describe() const { return std::visit(DescribeLLMError{}, value); }

}  // namespace corvane
