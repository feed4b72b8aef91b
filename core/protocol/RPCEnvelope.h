#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/protocol/RPCFrameError.h"
#include "core/protocol/RPCNotification.h"
#include "core/protocol/RPCRequest.h"
#include "core/protocol/RPCResponse.h"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

// One JSON-RPC frame: a request, a response (an error reply included) or a notification.
using RPCEnvelope = std::variant<RPCRequest, RPCResponse, RPCNotification>;

// Classifies an object by the members present (a null member counts): "method" with "id" is
// a request, "method" alone a notification, "id" with "result" or "error" a response; any
// other shape is "Invalid JSON-RPC envelope shape". The chosen record then applies its own
// strict checks. "jsonrpc" plays no part in the classification.
std::expected<RPCEnvelope, codec::DecodingError> decodeEnvelope(const JSONValue& value);
std::expected<RPCEnvelope, codec::DecodingError> decodeEnvelope(JSONValue&& value);

// Reads one inbound frame's text (nesting bounded by `limits`) and decodes it. (The
// overloads for std::string and C strings keep text from converting to a JSON string value.)
std::expected<RPCEnvelope, RPCFrameError> decodeEnvelope(std::string_view frameText,
                                                         const JSONParseLimits& limits = {});
inline std::expected<RPCEnvelope, RPCFrameError> decodeEnvelope(const std::string& frameText,
                                                                const JSONParseLimits& limits = {}) {
    return decodeEnvelope(std::string_view(frameText), limits);
}
inline std::expected<RPCEnvelope, RPCFrameError> decodeEnvelope(const char* frameText,
                                                                const JSONParseLimits& limits = {}) {
    return decodeEnvelope(std::string_view(frameText), limits);
}

// The held record's members in one object, without wrapper or tag.
JSONValue encode(const RPCEnvelope& envelope);
std::expected<std::string, JSONWriteError> toJSONText(const RPCEnvelope& envelope);

}  // namespace corvane
