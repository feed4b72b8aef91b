/*
 * Compiles the field coding of every server message case and wraps the shared TaggedMessage
 * routines for this type. A payload object is built once from the active case and then travels as
 * a response result or as notification params, while encode keeps the tag in the object.
 */
#include "core/protocol/ServerMessage.h"

#include "core/codec/JSONText.h"
#include "core/protocol/TaggedMessage.h"

namespace corvane {

// These definitions pair with the extern template declarations in the header. A case declared
// there but not listed here can leave other translation units with unresolved symbols at link
// time.
template struct codec::RecordCoding<ServerMessage::Config>;
template struct codec::RecordCoding<ServerMessage::ConfigUpdated>;
template struct codec::RecordCoding<ServerMessage::Result>;
template struct codec::RecordCoding<ServerMessage::Pong>;
template struct codec::RecordCoding<ServerMessage::AuthChallenge>;
template struct codec::RecordCoding<ServerMessage::AuthResult>;
template struct codec::RecordCoding<ServerMessage::ButtonUpdated>;
template struct codec::RecordCoding<ServerMessage::ConfigDiff>;
template struct codec::RecordCoding<ServerMessage::GroupUpdated>;
template struct codec::RecordCoding<ServerMessage::ProductLookup>;
template struct codec::RecordCoding<ServerMessage::ContextUpdate>;
template struct codec::RecordCoding<ServerMessage::TranscriptionsUpdated>;
template struct codec::RecordCoding<ServerMessage::Manifest>;
template struct codec::RecordCoding<ServerMessage::ManifestUpdated>;
template struct codec::RecordCoding<ServerMessage::PageContent>;
template struct codec::RecordCoding<ServerMessage::GroupContent>;
template struct codec::RecordCoding<ServerMessage::ChildrenContent>;
template struct codec::RecordCoding<ServerMessage::ActionResult>;
template struct codec::RecordCoding<ServerMessage::DockData>;
template struct codec::RecordCoding<ServerMessage::TabsData>;
template struct codec::RecordCoding<ServerMessage::VSCodeData>;
template struct codec::RecordCoding<ServerMessage::SpacesData>;

// type() casts the variant index straight to the enum, so the lists must stay in step; this check
// runs while compiling, not when a message is sent.
static_assert(TaggedMessage::casesMatchTags<ServerMessage>());

std::string_view ServerMessage::tag() const { return codec::rawText(type()); }

std::string ServerMessage::eventMethod() const { return "event." + std::string(tag()); }

JSONObject ServerMessage::payloadObject() const { return TaggedMessage::payloadObject(*this); }

RPCResponse ServerMessage::response(std::string id) const {
    // The object is wrapped even when empty, so a Pong answers with "result": {} and the response
    // still has its required member.
    return RPCResponse::withResult(std::move(id), JSONValue(payloadObject()));
}

RPCNotification ServerMessage::notification() const {
    JSONObject params = payloadObject();
    std::optional<JSONObject> presentParams;
    // A Pong has no keys, so its notification has no params at all; a message with keys moves its
    // object in.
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
