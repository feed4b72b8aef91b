#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A JSON-RPC 2.0 notification: a message without id that expects no response.
struct RPCNotification {
    static constexpr std::string_view version = "2.0";

    std::string jsonrpc{version};
    std::string method;  // not empty in a decoded notification
    std::optional<JSONObject> params;

    static RPCNotification make(std::string method, std::optional<JSONObject> params = std::nullopt,
                                std::string jsonrpc = std::string(version)) {
        return RPCNotification{std::move(jsonrpc), std::move(method), std::move(params)};
    }

    // Strict: only "jsonrpc", "method" and "params" are allowed.
    static std::expected<RPCNotification, codec::DecodingError> decode(const JSONValue& value,
                                                                       codec::CodingPath path = {});
    static std::expected<RPCNotification, codec::DecodingError> decode(JSONValue&& value, codec::CodingPath path = {});

    bool operator==(const RPCNotification&) const = default;
};

// "jsonrpc", "method", and "params" when present.
JSONValue encode(const RPCNotification& notification);
std::expected<std::string, JSONWriteError> toJSONText(const RPCNotification& notification);

}  // namespace corvane
