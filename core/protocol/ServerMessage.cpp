#include "core/protocol/ServerMessage.h"

#include "core/codec/JSONText.h"
#include "core/protocol/TaggedMessage.h"

namespace corvane {

static_assert(TaggedMessage::casesMatchTags<ServerMessage>());

std::string_view ServerMessage::tag() const { return codec::rawText(type()); }

std::string ServerMessage::eventMethod() const { return "event." + std::string(tag()); }

JSONObject ServerMessage::payloadObject() const { return TaggedMessage::payloadObject(*this); }

RPCResponse ServerMessage::response(std::string id) const {
    return RPCResponse::withResult(std::move(id), JSONValue(payloadObject()));
}

RPCNotification ServerMessage::notification() const {
    JSONObject params = payloadObject();
    std::optional<JSONObject> presentParams;
    if (!params.empty()) presentParams = std::move(params);
    return RPCNotification::make(eventMethod(), std::move(presentParams));
}

std::expected<ServerMessage, MessageDecodingError> ServerMessage::decode(const JSONValue& flat) {
    return TaggedMessage::decode<ServerMessage>(flat);
}

JSONValue encode(const ServerMessage& message) { return TaggedMessage::encode(message); }

std::expected<std::string, JSONWriteError> toJSONText(const ServerMessage& message) {
    return toJSONText(encode(message));
}

}  // namespace corvane
