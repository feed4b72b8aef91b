/*
 * Turns phone requests into typed messages and back. One constant table, indexed by the case's
 * enum value, holds the case names and JSON-RPC methods; lookups by type index it, and lookups by
 * method scan it. A JSON-RPC request goes through the method lookup and then the payload decoder,
 * with a decoding failure turned into a ClientRequestError, while the flat form goes straight to
 * TaggedMessage. Static assertions check the table against the enum and the variant's size at
 * build time.
 */
#include "core/protocol/ClientMessage.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/protocol/EditPickerDataResult.h"
#include "core/protocol/TaggedMessage.h"

#include <cstddef>

namespace corvane {

// The header declares these same instantiations extern, so other units link against the code made
// here. A case added there without its line here leaves undefined symbols wherever its coding is
// used.
template struct codec::RecordCoding<ClientMessage::Execute>;
template struct codec::RecordCoding<ClientMessage::GetConfig>;
template struct codec::RecordCoding<ClientMessage::Ping>;
template struct codec::RecordCoding<ClientMessage::Authenticate>;
template struct codec::RecordCoding<ClientMessage::UpdateButton>;
template struct codec::RecordCoding<ClientMessage::UpdateGroup>;
template struct codec::RecordCoding<ClientMessage::ScanBarcode>;
template struct codec::RecordCoding<ClientMessage::SaveTranscription>;
template struct codec::RecordCoding<ClientMessage::DeleteTranscription>;
template struct codec::RecordCoding<ClientMessage::RequestPage>;
template struct codec::RecordCoding<ClientMessage::RequestGroupContent>;
template struct codec::RecordCoding<ClientMessage::RequestChildren>;
template struct codec::RecordCoding<ClientMessage::ExecuteAction>;
template struct codec::RecordCoding<ClientMessage::LoadTestConfig>;
template struct codec::RecordCoding<ClientMessage::CancelRequest>;
template struct codec::RecordCoding<ClientMessage::ResyncState>;
template struct codec::RecordCoding<ClientMessage::MediaPutInit>;
template struct codec::RecordCoding<ClientMessage::MediaPutChunk>;
template struct codec::RecordCoding<ClientMessage::MediaPutComplete>;
template struct codec::RecordCoding<ClientMessage::MediaGet>;
template struct codec::RecordCoding<ClientMessage::MediaCancelTransfer>;
template struct codec::RecordCoding<ApplyEditsParams>;
template struct codec::RecordCoding<ClientMessage::EditPickerData>;
namespace {

using MessageType = ClientMessage::MessageType;

// The views point at constants that live for the whole run, so the accessors below can hand them
// out without copying.
struct CaseNames {
    MessageType type;
    std::string_view name;
    std::string_view method;
};

// Every case with its name and the method that carries it, in case order.
constexpr std::array<CaseNames, 23> kCases = {{
    {MessageType::execute, "execute", "client.execute"},
    {MessageType::getConfig, "getConfig", "client.get_config"},
    {MessageType::ping, "ping", "client.ping"},
    {MessageType::authenticate, "authenticate", "client.authenticate"},
    {MessageType::updateButton, "updateButton", "client.update_button"},
    {MessageType::updateGroup, "updateGroup", "client.update_group"},
    {MessageType::scanBarcode, "scanBarcode", "client.scan_barcode"},
    {MessageType::saveTranscription, "saveTranscription", "client.save_transcription"},
    {MessageType::deleteTranscription, "deleteTranscription", "client.delete_transcription"},
    {MessageType::requestPage, "requestPage", "client.request_page"},
    {MessageType::requestGroupContent, "requestGroupContent", "client.request_group_content"},
    {MessageType::requestChildren, "requestChildren", "client.request_children"},
    {MessageType::executeAction, "executeAction", "client.execute_action"},
    {MessageType::loadTestConfig, "loadTestConfig", "client.load_test_config"},
    {MessageType::cancelRequest, "cancelRequest", "client.cancel_request"},
    {MessageType::resyncState, "resyncState", "client.resync_state"},
    {MessageType::mediaPutInit, "mediaPutInit", "client.media_put_init"},
    {MessageType::mediaPutChunk, "mediaPutChunk", "client.media_put_chunk"},
    {MessageType::mediaPutComplete, "mediaPutComplete", "client.media_put_complete"},
    {MessageType::mediaGet, "mediaGet", "client.media_get"},
    {MessageType::mediaCancelTransfer, "mediaCancelTransfer", "client.media_cancel_transfer"},
    {MessageType::applyEdits, "applyEdits", ApplyEditsRequest::method},
    {MessageType::editPickerData, "editPickerData", EditPickerDataRequest::method},
}};

static_assert(TaggedMessage::casesMatchTags<ClientMessage>());
// A case added to the variant but not to the table, or the other way round, stops the build here.
static_assert(std::variant_size_v<ClientMessage::Payload> == kCases.size());
// Each row must sit at its own enum value, since namesOf indexes without searching: updateButton
// is 4, so kCases[4] has to be its row.
static_assert([] {
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        if (static_cast<std::size_t>(kCases[i].type) != i) return false;
    }
    return true;
}());

const CaseNames& namesOf(MessageType type) { return kCases[static_cast<std::size_t>(type)]; }

// The request's params read as the keys of the case its method names.
std::expected<ClientMessage, ClientRequestError> decodeParams(const std::string& method, const JSONValue& params) {
    auto type = ClientMessage::typeForMethod(method);
    if (!type) return std::unexpected(ClientRequestError::methodNotFound(method));
    // Declared outside the try so that the out-of-memory handler can still ask it for the path
    // reached.
    codec::DecodeContext context;
    try {
        return TaggedMessage::decodePayload<ClientMessage>(*type, codec::JSONSource(params), context);
    } catch (codec::DecodeFailure& failure) {
        // The failure is caught by non-const reference so that its error can be moved out rather
        // than copied.
        return std::unexpected(
            ClientRequestError::invalidParams(method, MessageDecodingError{std::move(failure.error)}));
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading the params is reported to the caller as invalid
        // params, not thrown further.
        return std::unexpected(ClientRequestError::invalidParams(
            method, MessageDecodingError{codec::DecodingError::outOfMemory(context.path())}));
    }
}

}  // namespace

std::string_view ClientMessage::messageType() const { return namesOf(type()).name; }

std::string_view ClientMessage::tag() const { return codec::rawText(type()); }

std::string_view ClientMessage::method() const { return namesOf(type()).method; }

std::optional<ClientMessage::MessageType> ClientMessage::typeForMethod(std::string_view method) {
    // The match is case-sensitive and needs the prefix: "client.get_config" gives getConfig, while
    // "client.getConfig" or a bare "get_config" gives nothing.
    for (const auto& entry : kCases) {
        if (entry.method == method) return entry.type;
    }
    return std::nullopt;
}

std::string_view ClientMessage::methodFor(MessageType type) { return namesOf(type).method; }

std::expected<ClientMessage, MessageDecodingError> ClientMessage::decode(const JSONValue& flat) {
    return TaggedMessage::decode<ClientMessage>(flat);
}

std::expected<ClientMessage, ClientRequestError> ClientMessage::decode(const RPCRequest& request) {
    // Missing params read as an empty object, so a ping sent without them decodes like one sent
    // with {}. The request is const here, so params that are present get copied.
    return decodeParams(request.method, request.params ? JSONValue(*request.params) : JSONValue(JSONObject{}));
}

// Differs from the const overload only in moving the params out; the method is passed by reference
// and stays intact for the error.
std::expected<ClientMessage, ClientRequestError> ClientMessage::decode(RPCRequest&& request) {
    return decodeParams(request.method,
                        request.params ? JSONValue(std::move(*request.params)) : JSONValue(JSONObject{}));
}

RPCRequest ClientMessage::request(std::string id) const {
    JSONObject params = TaggedMessage::payloadObject(*this);
    // Stays empty for a case that wrote no keys, such as ping, so the request goes out without
    // params; decode reads that back as the same case.
    std::optional<JSONObject> presentParams;
    if (!params.empty()) presentParams = std::move(params);
    return RPCRequest::make(std::move(id), std::string(method()), std::move(presentParams));
}

JSONValue encode(const ClientMessage& message) { return TaggedMessage::encode(message); }

std::expected<std::string, JSONWriteError> toJSONText(const ClientMessage& message) {
    return toJSONText(encode(message));
}

}  // namespace corvane
