#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The answer to one model request.
struct LLMResponse {
    // Exactly as the service returned it, not trimmed.
    std::string text;
    // Token counts as the service reported them; absent when the reply has no such integer.
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;

    bool operator==(const LLMResponse&) const = default;
};

}  // namespace corvane
