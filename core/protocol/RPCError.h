#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace corvane {

// The "error" object of a JSON-RPC response.
struct RPCError {
    std::int64_t code = 0;
    std::string message;  // not empty in a decoded error
    std::optional<JSONValue> data;

    static RPCError make(std::int64_t code, std::string message, std::optional<JSONValue> data = std::nullopt) {
        return RPCError{code, std::move(message), std::move(data)};
    }

    // Strict: only "code", "message" and "data" are allowed; a null "data" counts as absent.
    // `path` is where the object sits in its frame ("error" inside a response).
    static std::expected<RPCError, codec::DecodingError> decode(const JSONValue& value, codec::CodingPath path = {});
    static std::expected<RPCError, codec::DecodingError> decode(JSONValue&& value, codec::CodingPath path = {});

    bool operator==(const RPCError&) const = default;
};

// "code", "message", and "data" when present.
JSONValue encode(const RPCError& error);
std::expected<std::string, JSONWriteError> toJSONText(const RPCError& error);

}  // namespace corvane
