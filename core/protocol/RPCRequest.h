#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A JSON-RPC 2.0 request: a call that expects a response carrying the same id.
struct RPCRequest {
    static constexpr std::string_view version = "2.0";

    std::string jsonrpc{version};
    std::string id;      // not empty in a decoded request
    std::string method;  // not empty in a decoded request
    std::optional<JSONObject> params;

    static RPCRequest make(std::string id, std::string method, std::optional<JSONObject> params = std::nullopt,
                           std::string jsonrpc = std::string(version)) {
        return RPCRequest{std::move(jsonrpc), std::move(id), std::move(method), std::move(params)};
    }

    // Strict: only "jsonrpc", "id", "method" and "params" are allowed; "params" missing or
    // null is absent, otherwise it must be an object.
    static std::expected<RPCRequest, codec::DecodingError> decode(const JSONValue& value, codec::CodingPath path = {});
    static std::expected<RPCRequest, codec::DecodingError> decode(JSONValue&& value, codec::CodingPath path = {});

    bool operator==(const RPCRequest&) const = default;
};

// "jsonrpc", "id", "method", and "params" when present.
JSONValue encode(const RPCRequest& request);
std::expected<std::string, JSONWriteError> toJSONText(const RPCRequest& request);

}  // namespace corvane
