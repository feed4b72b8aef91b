#pragma once

#include "host/external/HttpTransportError.h"
#include "host/external/TTSError.h"

#include <string>
#include <variant>

namespace corvane {

// Why speaking failed: a provider's own TTSError, or an error the speech API client passes on
// as it is: the transport's or the JSON writer's. Callers show only the description.
struct TTSFailure {
    // The JSON writer's own error.
    struct JSONError {
        std::string message;
        bool operator==(const JSONError&) const = default;
    };

    std::variant<TTSError, HttpTransportError, JSONError> cause;

    TTSFailure(TTSError error) : cause(std::move(error)) {}            // NOLINT(google-explicit-constructor)
    TTSFailure(HttpTransportError error) : cause(std::move(error)) {}  // NOLINT(google-explicit-constructor)
    TTSFailure(JSONError error) : cause(std::move(error)) {}           // NOLINT(google-explicit-constructor)

    bool operator==(const TTSFailure&) const = default;

    std::string describe() const;
};

}  // namespace corvane
