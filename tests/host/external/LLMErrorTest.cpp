/*
 * Pins exact texts: the descriptions of five errors, and the raw names of message roles in both
 * directions. It works on plain values, with no server or event loop.
 */
#include "host/external/LLMError.h"
#include "host/external/LLMMessage.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Most details are wrapped in a fixed sentence, but the text of providerUnavailable is shown
// unchanged, so whoever creates that error must supply a complete message.
TEST(LLMErrorTest, DescriptionsAreTheUserTexts) {
    const std::vector<std::pair<LLMError, std::string>> cases = {
        {LLMError::missingAPIKey("Claude"),
         "API key missing for Claude. Add it via the tray menu \u2192 Manage Secrets."},
        {LLMError::networkError("The request timed out"),
         "Network error: The request timed out. Check your internet connection."},
        {LLMError::apiError(503, "busy"), "API error (503): busy"},
        {LLMError::responseParsingFailed("Invalid JSON response"),
         "Failed to parse LLM response: Invalid JSON response"},
        {LLMError::providerUnavailable("Ollama is not running. Start it with: ollama serve"),
         "Ollama is not running. Start it with: ollama serve"},
    };
    for (const auto& [error, description] : cases) EXPECT_EQ(error.describe(), description);
}

// Reading a role is case-sensitive and has no fallback: "System" and the unknown "tool" both give
// nullopt rather than some default role.
TEST(LLMErrorTest, RolesHaveExactRawTexts) {
    EXPECT_EQ(codec::rawText(LLMMessage::Role::assistant), "assistant");
    EXPECT_EQ(codec::enumFromRawText<LLMMessage::Role>("system"), LLMMessage::Role::system);
    EXPECT_EQ(codec::enumFromRawText<LLMMessage::Role>("System"), std::nullopt);
    EXPECT_EQ(codec::enumFromRawText<LLMMessage::Role>("tool"), std::nullopt);
}

}  // namespace
}  // namespace corvane
