/*
 * Converts notifications between the struct and its JSON form. Both decode overloads run one
 * shared template inside RPCDecoding::catching, so a DecodingError thrown by a check comes back as
 * the unexpected value. Writing goes the other way, through encode and then the JSON writer.
 */
#include "core/protocol/RPCNotification.h"

#include "core/codec/JSONText.h"
#include "core/protocol/RPCDecoding.h"

namespace corvane {
namespace {

// Value deduces to const JSONValue or plain JSONValue, so one body serves the copying and the
// consuming overload.
template <class Value>
RPCNotification decodeNotification(Value& value, const codec::CodingPath& path) {
    auto& object = RPCDecoding::strictContainer(value, {"jsonrpc", "method", "params"}, path);
    RPCNotification notification;

    notification.jsonrpc = RPCDecoding::requiredString("jsonrpc", object, path);
    // The checks run in order and the first failure ends decoding: a wrong version is reported
    // even if the method is empty too.
    RPCDecoding::requireVersion2(notification.jsonrpc, path);

    notification.method = RPCDecoding::requiredString("method", object, path);
    RPCDecoding::requireNonEmpty(notification.method, "method", path);

    notification.params = RPCDecoding::optionalObject("params", object, path);
    return notification;
}

}  // namespace

std::expected<RPCNotification, codec::DecodingError> RPCNotification::decode(const JSONValue& value,
                                                                             codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeNotification(value, path); }, path);
}

std::expected<RPCNotification, codec::DecodingError> RPCNotification::decode(JSONValue&& value,
                                                                             codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeNotification(value, path); }, path);
}

JSONValue encode(const RPCNotification& notification) {
    JSONObject object;
    object.append("jsonrpc", notification.jsonrpc);
    object.append("method", notification.method);
    // Absent params leave the key out, while a present but empty object is still written as {}.
    if (notification.params) object.append("params", *notification.params);
    return object;
}

std::expected<std::string, JSONWriteError> toJSONText(const RPCNotification& notification) {
    return toJSONText(encode(notification));
}

}  // namespace corvane
