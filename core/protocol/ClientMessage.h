/*
 * Defines the phone's requests as a variant of small structs, together with the tables that tie
 * them to their JSON. The active alternative's index is the message type, and that type leads to
 * the tag (EnumTraits, below) and to the method (the table in ClientMessage.cpp). The Record of a
 * case lists its keys for the codec. A new case therefore needs an alternative, an enum value, a
 * tag, a Record and an extern instantiation here, plus a table row and an instantiation in the
 * .cpp, with the alternative, enum value and row all at the same position.
 */
#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/codec/Record.h"
#include "core/model/ActionValue.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/GroupUpdate.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ClientRequestError.h"
#include "core/protocol/MediaKind.h"
#include "core/protocol/MediaTransport.h"
#include "core/protocol/MessageDecodingError.h"
#include "core/protocol/RPCRequest.h"

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane {

// One request of the phone, typed: a case per phone method.
//
// JSON form: one flat object whose "type" holds the case's tag, with the case's keys beside it.
// On the wire the phone sends a JSON-RPC request whose method names the case
// ("client.update_button") and whose params hold the keys; `decode(RPCRequest)` reads that.
struct ClientMessage {
    // Only buttonId is required. Without replacements the optional stays empty, which compares as
    // different from an empty map.
    struct Execute {
        std::string buttonId{};
        // Values for the named placeholders of the button's prompt.
        std::optional<std::map<std::string, std::string>> replacements{};
        bool operator==(const Execute&) const = default;
    };
    // Carries no data: any two values are equal, and only the variant's index tells this case from
    // the other empty ones.
    struct GetConfig {
        bool operator==(const GetConfig&) const = default;
    };
    struct Ping {
        bool operator==(const Ping&) const = default;
    };
    struct Authenticate {
        // The answer to the host's challenge.
        std::string response{};
        bool operator==(const Authenticate&) const = default;
    };
    // The new values sit in their own object under "updates", apart from the id, so the keys of a
    // ButtonUpdate cannot clash with buttonId.
    struct UpdateButton {
        std::string buttonId{};
        ButtonUpdate updates{};
        bool operator==(const UpdateButton&) const = default;
    };
    struct UpdateGroup {
        std::string groupId{};
        GroupUpdate updates{};
        bool operator==(const UpdateGroup&) const = default;
    };
    // Only the code is required. pageLabel and groupId are independent, so a scan may name either,
    // both or neither.
    struct ScanBarcode {
        std::string code{};
        std::optional<std::string> pageLabel{};
        std::optional<std::string> groupId{};
        bool operator==(const ScanBarcode&) const = default;
    };
    struct SaveTranscription {
        std::string text{};
        std::string buttonId{};
        // Kept as the text that was sent; nothing here parses it, so two spellings of the same
        // moment compare as different.
        std::string timestamp{};
        bool operator==(const SaveTranscription&) const = default;
    };
    // Carries the same buttonId and timestamp pair as SaveTranscription but no text, so the pair
    // is all a handler gets to find the entry by.
    struct DeleteTranscription {
        std::string buttonId{};
        std::string timestamp{};
        bool operator==(const DeleteTranscription&) const = default;
    };
    struct RequestPage {
        std::string pageId{};
        bool operator==(const RequestPage&) const = default;
    };
    // Both ids are required: the group is named together with its page, as in RequestChildren and
    // ExecuteAction, while UpdateGroup names a group by its id alone.
    struct RequestGroupContent {
        std::string pageId{};
        std::string groupId{};
        bool operator==(const RequestGroupContent&) const = default;
    };
    // The three ids are required and name one button within its group and page. The cursor may be
    // absent, and the message puts no default in its place.
    struct RequestChildren {
        std::string pageId{};
        std::string groupId{};
        std::string buttonId{};
        // Where the next batch starts.
        std::optional<std::string> cursor{};
        bool operator==(const RequestChildren&) const = default;
    };
    struct ExecuteAction {
        std::string pageId{};
        std::string groupId{};
        // Optional, unlike in RequestChildren, so an action can be sent for a group without naming
        // a button.
        std::optional<std::string> buttonId{};
        std::string actionId{};
        // Each entry holds an ActionValue, where the replacements of Execute hold plain text. The
        // map is ordered, so entries are visited by key and not in the order they were sent.
        std::optional<std::map<std::string, ActionValue>> context{};
        bool operator==(const ExecuteAction&) const = default;
    };
    struct LoadTestConfig {
        std::string path{};
        bool operator==(const LoadTestConfig&) const = default;
    };
    // requestId is data of this message. The id of the request that carries it is a separate
    // value, the one passed to request().
    struct CancelRequest {
        std::string requestId{};
        bool operator==(const CancelRequest&) const = default;
    };
    struct ResyncState {
        bool operator==(const ResyncState&) const = default;
    };
    // Opens an upload, with sizeBytes and sha256 required up front. It carries no transferId,
    // while the chunk, complete and cancel cases each require one, so the sender has to get that
    // id from somewhere other than this message.
    struct MediaPutInit {
        // The default only matters for a value built in code; on reading, the Record requires the
        // key.
        MediaKind kind = MediaKind::binary;
        std::string mimeType{};
        std::int64_t sizeBytes = 0;
        std::string sha256{};
        std::optional<MediaTransport> preferredTransport{};
        bool operator==(const MediaPutInit&) const = default;
    };
    struct MediaPutChunk {
        std::string transferId{};
        std::int64_t index = 0;
        // JSON has no type for raw bytes, so the data stays text through decoding. Base64 writes 3
        // bytes as 4 characters: 3000 bytes become 4000.
        std::string dataBase64{};
        bool operator==(const MediaPutChunk&) const = default;
    };
    // Has the same single field as MediaCancelTransfer. They are separate types so that the
    // variant can tell completing a transfer from cancelling it.
    struct MediaPutComplete {
        std::string transferId{};
        bool operator==(const MediaPutComplete&) const = default;
    };
    struct MediaGet {
        std::string mediaId{};
        std::optional<MediaTransport> preferredTransport{};
        bool operator==(const MediaGet&) const = default;
    };
    struct MediaCancelTransfer {
        std::string transferId{};
        bool operator==(const MediaCancelTransfer&) const = default;
    };
    // applyEdits carries an `ApplyEditsParams`, its keys written flat.
    struct EditPickerData {
        bool operator==(const EditPickerData&) const = default;
    };

    // The cases, in tag order; each value's index in `Payload` is its type.
    enum class MessageType {
        // The values serve as indexes into the variant and the name table, so they come from
        // position alone: execute is 0 and editPickerData is 22. Giving one an explicit number
        // would break both uses.
        execute,
        getConfig,
        ping,
        authenticate,
        updateButton,
        updateGroup,
        scanBarcode,
        saveTranscription,
        deleteTranscription,
        requestPage,
        requestGroupContent,
        requestChildren,
        executeAction,
        loadTestConfig,
        cancelRequest,
        resyncState,
        mediaPutInit,
        mediaPutChunk,
        mediaPutComplete,
        mediaGet,
        mediaCancelTransfer,
        applyEdits,
        editPickerData,
    };

    using Payload =
        std::variant<Execute, GetConfig, Ping, Authenticate, UpdateButton, UpdateGroup, ScanBarcode, SaveTranscription,
                     DeleteTranscription, RequestPage, RequestGroupContent, RequestChildren, ExecuteAction,
                     LoadTestConfig, CancelRequest, ResyncState, MediaPutInit, MediaPutChunk, MediaPutComplete,
                     MediaGet, MediaCancelTransfer, ApplyEditsParams, EditPickerData>;

    // A default-built message holds the first alternative, so ClientMessage{} is an execute with
    // an empty buttonId, not an empty state.
    Payload payload;

    bool operator==(const ClientMessage&) const = default;

    // The cast works because the enum and Payload share one order: index 4 is UpdateButton in one
    // and updateButton in the other. The size assertion in ClientMessage.cpp does not notice two
    // swapped alternatives, as the count stays at 23.
    MessageType type() const { return static_cast<MessageType>(payload.index()); }
    // The case name ("getConfig"), for log lines; never sent.
    std::string_view messageType() const;
    // The "type" text ("get_config"; "updateButton", "updateGroup" and "scanBarcode" keep
    // their old camelCase).
    std::string_view tag() const;
    // The JSON-RPC method that carries this case ("client.get_config", "client.update_button").
    std::string_view method() const;

    // The case a JSON-RPC method names, matched exactly; nothing for any other method.
    static std::optional<MessageType> typeForMethod(std::string_view method);
    // The reverse of typeForMethod, read straight from the table by index, so the type must be one
    // of the enumerators.
    static std::string_view methodFor(MessageType type);

    // Reads the flat tagged object. A missing, null or non-text "type" fails as the reader's
    // error; a tag outside the table as `UnknownMessageTypeError`; then the case's keys are
    // read, and keys the case does not know are ignored.
    static std::expected<ClientMessage, MessageDecodingError> decode(const JSONValue& flat);

    // Reads a phone request: the method alone chooses the case, and the params are read as that
    // case's keys. A "type" member in the params plays no part, so a request can never be handled
    // as another method's message.
    static std::expected<ClientMessage, ClientRequestError> decode(const RPCRequest& request);
    // Takes the params out of the request instead of copying them, which matters for long ones
    // such as media chunks. The caller should not read the request's params afterwards.
    static std::expected<ClientMessage, ClientRequestError> decode(RPCRequest&& request);

    // The request a phone sends for this message: this case's method, and the flat object
    // without "type" as params (left out when the case has no keys).
    RPCRequest request(std::string id) const;
};

// These texts belong to the flat form and are separate from the method names: updateButton has the
// tag "updateButton" but the method "client.update_button". Changing a text here alters the flat
// JSON and leaves the JSON-RPC form alone.
template <>
struct codec::EnumTraits<ClientMessage::MessageType> {
    using T = ClientMessage::MessageType;
    static constexpr std::string_view typeName = "MessageType";
    static constexpr std::array cases = {
        std::pair{T::execute, std::string_view("execute")},
        std::pair{T::getConfig, std::string_view("get_config")},
        std::pair{T::ping, std::string_view("ping")},
        std::pair{T::authenticate, std::string_view("authenticate")},
        std::pair{T::updateButton, std::string_view("updateButton")},
        std::pair{T::updateGroup, std::string_view("updateGroup")},
        std::pair{T::scanBarcode, std::string_view("scanBarcode")},
        std::pair{T::saveTranscription, std::string_view("save_transcription")},
        std::pair{T::deleteTranscription, std::string_view("delete_transcription")},
        std::pair{T::requestPage, std::string_view("request_page")},
        std::pair{T::requestGroupContent, std::string_view("request_group_content")},
        std::pair{T::requestChildren, std::string_view("request_children")},
        std::pair{T::executeAction, std::string_view("execute_action")},
        std::pair{T::loadTestConfig, std::string_view("load_test_config")},
        std::pair{T::cancelRequest, std::string_view("cancel_request")},
        std::pair{T::resyncState, std::string_view("resync_state")},
        std::pair{T::mediaPutInit, std::string_view("media_put_init")},
        std::pair{T::mediaPutChunk, std::string_view("media_put_chunk")},
        std::pair{T::mediaPutComplete, std::string_view("media_put_complete")},
        std::pair{T::mediaGet, std::string_view("media_get")},
        std::pair{T::mediaCancelTransfer, std::string_view("media_cancel_transfer")},
        std::pair{T::applyEdits, std::string_view("apply_edits")},
        std::pair{T::editPickerData, std::string_view("edit_picker_data")},
    };
};

// The payload keys of each case, in writing order.

template <>
struct codec::Record<ClientMessage::Execute> {
    using T = ClientMessage::Execute;
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &T::buttonId), codec::optional("replacements", &T::replacements));
};

template <>
struct codec::Record<ClientMessage::GetConfig> {
    // With no keys the payload object is empty, so request() leaves the params out; the same holds
    // for Ping, ResyncState and EditPickerData.
    static constexpr auto fields = codec::fields();
};

template <>
struct codec::Record<ClientMessage::Ping> {
    static constexpr auto fields = codec::fields();
};

template <>
struct codec::Record<ClientMessage::Authenticate> {
    static constexpr auto fields = codec::fields(codec::required("response", &ClientMessage::Authenticate::response));
};

template <>
struct codec::Record<ClientMessage::UpdateButton> {
    using T = ClientMessage::UpdateButton;
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &T::buttonId), codec::required("updates", &T::updates));
};

template <>
struct codec::Record<ClientMessage::UpdateGroup> {
    using T = ClientMessage::UpdateGroup;
    static constexpr auto fields =
        codec::fields(codec::required("groupId", &T::groupId), codec::required("updates", &T::updates));
};

template <>
struct codec::Record<ClientMessage::ScanBarcode> {
    using T = ClientMessage::ScanBarcode;
    static constexpr auto fields =
        codec::fields(codec::required("code", &T::code), codec::optional("pageLabel", &T::pageLabel),
                      codec::optional("groupId", &T::groupId));
};

template <>
struct codec::Record<ClientMessage::SaveTranscription> {
    using T = ClientMessage::SaveTranscription;
    static constexpr auto fields =
        codec::fields(codec::required("text", &T::text), codec::required("buttonId", &T::buttonId),
                      codec::required("timestamp", &T::timestamp));
};

template <>
struct codec::Record<ClientMessage::DeleteTranscription> {
    using T = ClientMessage::DeleteTranscription;
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &T::buttonId), codec::required("timestamp", &T::timestamp));
};

template <>
struct codec::Record<ClientMessage::RequestPage> {
    static constexpr auto fields = codec::fields(codec::required("pageId", &ClientMessage::RequestPage::pageId));
};

template <>
struct codec::Record<ClientMessage::RequestGroupContent> {
    using T = ClientMessage::RequestGroupContent;
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("groupId", &T::groupId));
};

template <>
struct codec::Record<ClientMessage::RequestChildren> {
    using T = ClientMessage::RequestChildren;
    // A request for p1, g1 and b1 without a cursor is written as
    // {"type":"request_children","pageId":"p1","groupId":"g1","buttonId":"b1"}, with no cursor
    // member rather than a null one.
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("groupId", &T::groupId),
                      codec::required("buttonId", &T::buttonId), codec::optional("cursor", &T::cursor));
};

template <>
struct codec::Record<ClientMessage::ExecuteAction> {
    using T = ClientMessage::ExecuteAction;
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("groupId", &T::groupId),
                      codec::optional("buttonId", &T::buttonId), codec::required("actionId", &T::actionId),
                      codec::optional("context", &T::context));
};

template <>
struct codec::Record<ClientMessage::LoadTestConfig> {
    static constexpr auto fields = codec::fields(codec::required("path", &ClientMessage::LoadTestConfig::path));
};

template <>
struct codec::Record<ClientMessage::CancelRequest> {
    static constexpr auto fields =
        codec::fields(codec::required("requestId", &ClientMessage::CancelRequest::requestId));
};

template <>
struct codec::Record<ClientMessage::ResyncState> {
    static constexpr auto fields = codec::fields();
};

template <>
struct codec::Record<ClientMessage::MediaPutInit> {
    using T = ClientMessage::MediaPutInit;
    // Leaving out preferredTransport just leaves the member empty, while leaving out one of the
    // other four keys makes the decoding fail.
    static constexpr auto fields =
        codec::fields(codec::required("kind", &T::kind), codec::required("mimeType", &T::mimeType),
                      codec::required("sizeBytes", &T::sizeBytes), codec::required("sha256", &T::sha256),
                      codec::optional("preferredTransport", &T::preferredTransport));
};

template <>
struct codec::Record<ClientMessage::MediaPutChunk> {
    using T = ClientMessage::MediaPutChunk;
    static constexpr auto fields =
        codec::fields(codec::required("transferId", &T::transferId), codec::required("index", &T::index),
                      codec::required("dataBase64", &T::dataBase64));
};

template <>
struct codec::Record<ClientMessage::MediaPutComplete> {
    static constexpr auto fields =
        codec::fields(codec::required("transferId", &ClientMessage::MediaPutComplete::transferId));
};

template <>
struct codec::Record<ClientMessage::MediaGet> {
    using T = ClientMessage::MediaGet;
    static constexpr auto fields = codec::fields(codec::required("mediaId", &T::mediaId),
                                                 codec::optional("preferredTransport", &T::preferredTransport));
};

template <>
struct codec::Record<ClientMessage::MediaCancelTransfer> {
    // The key is the same as in MediaPutComplete, so {"transferId":"t1"} fits both; only the tag
    // or the method separates the two messages on the wire.
    static constexpr auto fields =
        codec::fields(codec::required("transferId", &ClientMessage::MediaCancelTransfer::transferId));
};

template <>
struct codec::Record<ClientMessage::EditPickerData> {
    static constexpr auto fields = codec::fields();
};

// The coding of every case is compiled once, in ClientMessage.cpp.
extern template struct codec::RecordCoding<ClientMessage::Execute>;
// An extern declaration keeps each including file from compiling the coding itself. It comes after
// the Record specializations, which the coding is built from, and needs its matching line in
// ClientMessage.cpp or linking fails where it is used.
extern template struct codec::RecordCoding<ClientMessage::GetConfig>;
extern template struct codec::RecordCoding<ClientMessage::Ping>;
extern template struct codec::RecordCoding<ClientMessage::Authenticate>;
extern template struct codec::RecordCoding<ClientMessage::UpdateButton>;
extern template struct codec::RecordCoding<ClientMessage::UpdateGroup>;
extern template struct codec::RecordCoding<ClientMessage::ScanBarcode>;
extern template struct codec::RecordCoding<ClientMessage::SaveTranscription>;
extern template struct codec::RecordCoding<ClientMessage::DeleteTranscription>;
extern template struct codec::RecordCoding<ClientMessage::RequestPage>;
extern template struct codec::RecordCoding<ClientMessage::RequestGroupContent>;
extern template struct codec::RecordCoding<ClientMessage::RequestChildren>;
extern template struct codec::RecordCoding<ClientMessage::ExecuteAction>;
extern template struct codec::RecordCoding<ClientMessage::LoadTestConfig>;
extern template struct codec::RecordCoding<ClientMessage::CancelRequest>;
extern template struct codec::RecordCoding<ClientMessage::ResyncState>;
extern template struct codec::RecordCoding<ClientMessage::MediaPutInit>;
extern template struct codec::RecordCoding<ClientMessage::MediaPutChunk>;
extern template struct codec::RecordCoding<ClientMessage::MediaPutComplete>;
extern template struct codec::RecordCoding<ClientMessage::MediaGet>;
extern template struct codec::RecordCoding<ClientMessage::MediaCancelTransfer>;
extern template struct codec::RecordCoding<ApplyEditsParams>;
extern template struct codec::RecordCoding<ClientMessage::EditPickerData>;

// The flat object: "type" first, then the case's keys in order; absent fields left out.
JSONValue encode(const ClientMessage& message);
// Gives the text of encode(message), or the error when a value in it cannot be written as JSON.
std::expected<std::string, JSONWriteError> toJSONText(const ClientMessage& message);

}  // namespace corvane
