/*
 * Decodes a JSON-RPC frame in two steps: the members present pick the record type, then that
 * record's own decode does the strict checking. The text overload parses first and hands the tree
 * on as an rvalue, so the records may move from it instead of copying. Writing goes the other way,
 * by visiting whichever record the variant holds.
 */
#include "core/protocol/RPCEnvelope.h"

#include "core/protocol/RPCDecoding.h"

namespace corvane {
namespace {

enum class Shape { Request, Response, Notification };

// "method" is tested first, so an object with "id", "method" and "result" is a request, while "id"
// alone throws.
Shape classify(const JSONObject& object) {
    bool hasMethod = object.contains("method");
    bool hasId = object.contains("id");
    if (hasMethod) return hasId ? Shape::Request : Shape::Notification;
    if (hasId && (object.contains("result") || object.contains("error"))) return Shape::Response;
    throw codec::DecodingError::dataCorrupted({}, "Invalid JSON-RPC envelope shape");
}

template <class Record, class Value>
std::expected<RPCEnvelope, codec::DecodingError> decodeAs(Value&& value) {
    auto record = Record::decode(std::forward<Value>(value));
    if (!record) return std::unexpected(std::move(record.error()));
    return RPCEnvelope(std::move(*record));
}

template <class Value>
std::expected<RPCEnvelope, codec::DecodingError> decodeClassified(Value&& value) {
    // Classification only reads `value`; it is forwarded to a record afterwards, once, so nothing
    // has been moved out before the shape is known.
    auto shape = RPCDecoding::catching([&] { return classify(RPCDecoding::requireObject(value, {})); }, {});
    if (!shape) return std::unexpected(std::move(shape.error()));
    switch (*shape) {
        case Shape::Request: return decodeAs<RPCRequest>(std::forward<Value>(value));
        case Shape::Response: return decodeAs<RPCResponse>(std::forward<Value>(value));
        case Shape::Notification: break;
    }
    return decodeAs<RPCNotification>(std::forward<Value>(value));
}

}  // namespace

std::expected<RPCEnvelope, codec::DecodingError> decodeEnvelope(const JSONValue& value) {
    return decodeClassified(value);
}

std::expected<RPCEnvelope, codec::DecodingError> decodeEnvelope(JSONValue&& value) {
    return decodeClassified(std::move(value));
}

std::expected<RPCEnvelope, RPCFrameError> decodeEnvelope(std::string_view frameText, const JSONParseLimits& limits) {
    auto value = parseJSON(frameText, limits);
    if (!value) return std::unexpected(RPCFrameError{std::move(value.error())});
    auto envelope = decodeEnvelope(std::move(*value));
    if (!envelope) return std::unexpected(RPCFrameError{std::move(envelope.error())});
    return std::move(*envelope);
}

JSONValue encode(const RPCEnvelope& envelope) {
    // The record's own encode is an exact match and wins over converting back to RPCEnvelope;
    // without that overload, this call could pick this function again and recurse.
    return std::visit([](const auto& record) { return encode(record); }, envelope);
}

std::expected<std::string, JSONWriteError> toJSONText(const RPCEnvelope& envelope) {
    return std::visit([](const auto& record) { return toJSONText(record); }, envelope);
}

}  // namespace corvane
