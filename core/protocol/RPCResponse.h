#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/protocol/RPCError.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A JSON-RPC 2.0 response. Exactly one of `result` and `error` is present; a present
// result may be the JSON null, which differs from an absent one.
struct RPCResponse {
    static constexpr std::string_view version = "2.0";

    std::string jsonrpc{version};
    std::string id;  // not empty in a decoded response
    std::optional<JSONValue> result;
    std::optional<RPCError> error;

    static RPCResponse withResult(std::string id, JSONValue result, std::string jsonrpc = std::string(version)) {
        return RPCResponse{std::move(jsonrpc), std::move(id), std::move(result), std::nullopt};
    }
    static RPCResponse withError(std::string id, RPCError error, std::string jsonrpc = std::string(version)) {
        return RPCResponse{std::move(jsonrpc), std::move(id), std::nullopt, std::move(error)};
    }

    // Strict: only "jsonrpc", "id", "result" and "error" are allowed, and exactly one of the
    // last two (a null member counts as present).
    static std::expected<RPCResponse, codec::DecodingError> decode(const JSONValue& value, codec::CodingPath path = {});
    static std::expected<RPCResponse, codec::DecodingError> decode(JSONValue&& value, codec::CodingPath path = {});

    bool operator==(const RPCResponse&) const = default;
};

// "jsonrpc", "id", then "result" (null included) or "error", whichever is present.
JSONValue encode(const RPCResponse& response);
std::expected<std::string, JSONWriteError> toJSONText(const RPCResponse& response);
// The text toJSONText gives of RPCResponse::withResult(id, result), for a result already
// written as JSON text.
std::string resultResponseText(std::string_view id, std::string_view resultText);

}  // namespace corvane
