#pragma once

#include "host/external/HttpTransportError.h"
#include "host/external/LLMError.h"

#include <string>
#include <variant>

namespace corvane {

// Why a model request failed: a client's own LLMError, or an error that a client passes on as
// it is: the JSON writer's or reader's, and for Anthropic and OpenAI the transport's. Callers
// show only the description.
struct LLMFailure {
    // The JSON writer's or reader's own error.
    struct JSONError {
        std::string message;
        bool operator==(const JSONError&) const = default;
    };

    std::variant<LLMError, HttpTransportError, JSONError> cause;

    LLMFailure(LLMError error) : cause(std::move(error)) {}            // NOLINT(google-explicit-constructor)
    LLMFailure(HttpTransportError error) : cause(std::move(error)) {}  // NOLINT(google-explicit-constructor)
    LLMFailure(JSONError error) : cause(std::move(error)) {}           // NOLINT(google-explicit-constructor)

    bool operator==(const LLMFailure&) const = default;

    std::string describe() const;
};

}  // namespace corvane
