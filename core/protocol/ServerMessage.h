/*
 * Holds one host message as a variant and describes how each alternative maps to JSON. On the way
 * out the active index gives the type, the EnumTraits table gives its tag, and the Record of the
 * case gives its keys; decode goes from the tag back to the case and its fields. The enum, the
 * variant and the tag table are parallel lists. A new case therefore needs an entry in each, a
 * Record specialization, and both the extern declaration here and the matching instantiation in
 * the source file.
 */
#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/codec/Record.h"
#include "core/model/BrowserTab.h"
#include "core/model/ButtonConfig.h"
#include "core/model/Config.h"
#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"
#include "core/model/DockApp.h"
#include "core/model/MacContext.h"
#include "core/model/MacSpace.h"
#include "core/model/RefreshScope.h"
#include "core/model/ResultDetail.h"
#include "core/model/TranscriptionData.h"
#include "core/model/VSCodeWindow.h"
#include "core/protocol/MessageDecodingError.h"
#include "core/protocol/RPCNotification.h"
#include "core/protocol/RPCResponse.h"
#include "core/services/ConfigDiff.h"

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

// One message of the host to a phone, typed: a deck, state or result message.
//
// JSON form: one flat object whose "type" holds the case's tag, with the case's keys beside it.
// A message that answers a request travels as the result of the JSON-RPC response (`response`),
// any other as an "event.<tag>" notification (`notification`); both carry the flat object
// without "type". A whole deck always travels in its phone form, without the AI access keys.
struct ServerMessage {
    // The whole deck (the nested names of the deck types are qualified below for that reason).
    struct Config {
        corvane::Config config{};
        bool operator==(const Config&) const = default;
    };
    // Has the same shape and key as Config, so only the tag tells the two apart; as separate types
    // they stay distinct alternatives of the variant.
    struct ConfigUpdated {
        corvane::Config config{};
        bool operator==(const ConfigUpdated&) const = default;
    };
    // The outcome of a button press.
    struct Result {
        std::string buttonId{};
        bool success = false;
        // The error is a structured ResultDetail here, while the "error" of AuthResult and
        // ProductLookup is plain text.
        std::optional<ResultDetail> error{};
        // Absent and empty are different values: a Result without warnings does not equal one
        // holding an empty list.
        std::optional<std::vector<ResultDetail>> warnings{};
        bool operator==(const Result&) const = default;
    };
    // Carries nothing but its tag: the flat form is {"type":"pong"}, and the payload object is
    // empty.
    struct Pong {
        bool operator==(const Pong&) const = default;
    };
    struct AuthChallenge {
        // To be answered with "client.authenticate".
        std::string nonce{};
        bool operator==(const AuthChallenge&) const = default;
    };
    struct AuthResult {
        bool success = false;
        // Independent of `success` as far as the type goes, so a reader should decide by the flag
        // and not by whether a text is present.
        std::optional<std::string> error{};
        bool operator==(const AuthResult&) const = default;
    };
    struct ButtonUpdated {
        // The button after the change.
        ButtonConfig button{};
        // Handed back from the change that carried one.
        std::optional<std::string> transactionId{};
        bool operator==(const ButtonUpdated&) const = default;
    };
    struct ConfigDiff {
        // The qualification is needed: a bare ConfigDiff would name the enclosing struct, which
        // cannot contain itself.
        corvane::ConfigDiff diff{};
        bool operator==(const ConfigDiff&) const = default;
    };
    struct GroupUpdated {
        std::string groupId{};
        // The group's state itself, not a toggle, so applying the same message twice gives the
        // same outcome.
        bool collapsed = false;
        bool operator==(const GroupUpdated&) const = default;
    };
    // The barcode is carried in the message, which lets a receiver match the answer to what was
    // scanned. The type allows the name and the error to be present together or both missing.
    struct ProductLookup {
        std::string barcode{};
        std::optional<std::string> productName{};
        std::optional<std::string> error{};
        bool operator==(const ProductLookup&) const = default;
    };
    struct ContextUpdate {
        MacContext context{};
        bool operator==(const ContextUpdate&) const = default;
    };
    // Names the button and carries its data as a separate object, so the button's configuration is
    // not part of the message.
    struct TranscriptionsUpdated {
        std::string buttonId{};
        TranscriptionData data{};
        bool operator==(const TranscriptionsUpdated&) const = default;
    };
    struct Manifest {
        ConfigManifest manifest{};
        bool operator==(const Manifest&) const = default;
    };
    // Same shape as Manifest, kept as its own type so that each maps to its own variant index and
    // tag.
    struct ManifestUpdated {
        ConfigManifest manifest{};
        bool operator==(const ManifestUpdated&) const = default;
    };
    // The page id stands beside the page, so the receiver can tell which page this is before
    // looking inside the page object.
    struct PageContent {
        std::string pageId{};
        ConfigPage page{};
        bool operator==(const PageContent&) const = default;
    };
    // One run of a group's buttons. `hasMore` is a separate flag, so a receiver need not compare
    // the number of buttons with `totalCount`, which may be absent.
    struct GroupContent {
        std::string pageId{};
        std::string groupId{};
        std::vector<ButtonConfig> buttons{};
        bool hasMore = false;
        std::optional<std::int64_t> totalCount{};
        bool operator==(const GroupContent&) const = default;
    };
    // One run of the buttons below a parent button. The three ids together give its place: page,
    // then group, then parent.
    struct ChildrenContent {
        std::string pageId{};
        std::string groupId{};
        std::string parentButtonId{};
        std::vector<ButtonConfig> buttons{};
        // Coded as required while the cursor is optional, so the flag has to be set for the last
        // batch too.
        bool hasMore = false;
        // Where the next batch starts.
        std::optional<std::string> cursor{};
        bool operator==(const ChildrenContent&) const = default;
    };
    // Page, group and action ids are required, but the button id is optional, so a receiver must
    // cope with a result tied to no button.
    struct ActionResult {
        std::string pageId{};
        std::string groupId{};
        std::optional<std::string> buttonId{};
        std::string actionId{};
        bool success = false;
        std::optional<std::string> message{};
        std::optional<RefreshScope> refresh{};
        // The whole button, not a list of changes; absent when the result brings no new button.
        std::optional<ButtonConfig> updatedButton{};
        bool operator==(const ActionResult&) const = default;
    };
    struct DockData {
        std::vector<DockApp> apps{};
        bool operator==(const DockData&) const = default;
    };
    // The tab list is required and the counts are optional: missing counts are not the same as an
    // empty map.
    struct TabsData {
        std::vector<BrowserTab> tabs{};
        // Open tabs per browser name.
        std::optional<std::map<std::string, std::int64_t>> counts{};
        bool operator==(const TabsData&) const = default;
    };
    struct VSCodeData {
        std::vector<VSCodeWindow> windows{};
        bool operator==(const VSCodeData&) const = default;
    };
    struct SpacesData {
        std::vector<MacSpace> spaces{};
        bool operator==(const SpacesData&) const = default;
    };

    // The cases, in tag order; each value's index in `Payload` is its type.
    enum class MessageType {
        // The values have no explicit numbers, so they count up from 0 in the order written.
        // Inserting a case in the middle shifts all later ones, which is harmless on the wire,
        // where the tag text is used, but the same insertion must be made in `Payload`.
        config,
        configUpdated,
        result,
        pong,
        authChallenge,
        authResult,
        buttonUpdated,
        configDiff,
        groupUpdated,
        productLookup,
        contextUpdate,
        transcriptionsUpdated,
        manifest,
        manifestUpdated,
        pageContent,
        groupContent,
        childrenContent,
        actionResult,
        dockData,
        tabsData,
        vscodeData,
        spacesData,
    };

    using Payload = std::variant<Config, ConfigUpdated, Result, Pong, AuthChallenge, AuthResult, ButtonUpdated,
                                 ConfigDiff, GroupUpdated, ProductLookup, ContextUpdate, TranscriptionsUpdated,
                                 Manifest, ManifestUpdated, PageContent, GroupContent, ChildrenContent, ActionResult,
                                 DockData, TabsData, VSCodeData, SpacesData>;

    // A default-built message holds the first alternative, a Config with an empty deck, since a
    // variant has no empty state of its own. Put a case in directly, as in
    // ServerMessage{ServerMessage::Pong{}}.
    Payload payload;

    bool operator==(const ServerMessage&) const = default;

    // The cast has no lookup behind it and relies on the matching order: a ConfigDiff payload has
    // index 7, and configDiff is the eighth enumerator, also 7.
    MessageType type() const { return static_cast<MessageType>(payload.index()); }
    // The "type" text ("config_diff").
    std::string_view tag() const;
    // "event." followed by the tag: the method of the message sent as a notification.
    std::string eventMethod() const;

    // The flat object without "type": the result or the notification params.
    JSONObject payloadObject() const;
    // The message as the answer to request `id`: the flat object without "type" as the result
    // (an empty object for a message without keys).
    RPCResponse response(std::string id) const;
    // The message as an "event.<tag>" notification, the flat object without "type" as params
    // (left out when the message has no keys).
    RPCNotification notification() const;

    // Reads the flat tagged object (the phone's side): a missing, null or non-text "type" fails
    // as the reader's error, a tag outside the table as `UnknownMessageTypeError`.
    static std::expected<ServerMessage, MessageDecodingError> decode(const JSONValue& flat);
};

// The one place where the tag texts are listed. tag() reads it through codec::rawText, and
// eventMethod() builds on tag(), so changing a text here also changes the notification method.
template <>
struct codec::EnumTraits<ServerMessage::MessageType> {
    using T = ServerMessage::MessageType;
    static constexpr std::string_view typeName = "MessageType";
    // The array size is deduced from the list, so a forgotten case does not show up as an empty
    // slot. Tags are snake_case while the payload keys further down are camelCase; note that
    // vscodeData is written "vscode_data", with no break inside the name.
    static constexpr std::array cases = {
        std::pair{T::config, std::string_view("config")},
        std::pair{T::configUpdated, std::string_view("config_updated")},
        std::pair{T::result, std::string_view("result")},
        std::pair{T::pong, std::string_view("pong")},
        std::pair{T::authChallenge, std::string_view("auth_challenge")},
        std::pair{T::authResult, std::string_view("auth_result")},
        std::pair{T::buttonUpdated, std::string_view("button_updated")},
        std::pair{T::configDiff, std::string_view("config_diff")},
        std::pair{T::groupUpdated, std::string_view("group_updated")},
        std::pair{T::productLookup, std::string_view("product_lookup")},
        std::pair{T::contextUpdate, std::string_view("context_update")},
        std::pair{T::transcriptionsUpdated, std::string_view("transcriptions_updated")},
        std::pair{T::manifest, std::string_view("manifest")},
        std::pair{T::manifestUpdated, std::string_view("manifest_updated")},
        std::pair{T::pageContent, std::string_view("page_content")},
        std::pair{T::groupContent, std::string_view("group_content")},
        std::pair{T::childrenContent, std::string_view("children_content")},
        std::pair{T::actionResult, std::string_view("action_result")},
        std::pair{T::dockData, std::string_view("dock_data")},
        std::pair{T::tabsData, std::string_view("tabs_data")},
        std::pair{T::vscodeData, std::string_view("vscode_data")},
        std::pair{T::spacesData, std::string_view("spaces_data")},
    };
};

// The payload keys of each case, in writing order.

// "config" is read as a deck but written in the deck's phone form, without the AI access keys.
template <>
struct codec::Record<ServerMessage::Config> {
    using T = ServerMessage::Config;
    // This list serves reading: the deck is decoded from "config" by its own coding.
    static constexpr auto fields = codec::fields(codec::required("config", &T::config));
    // This list serves writing. Its read function is empty because reading goes through `fields`;
    // its write function appends the phone form. A deck that held access keys therefore does not
    // compare equal after a round trip. Falling back to `fields` for writing would bypass
    // phoneJSON().
    static constexpr auto encodeFields = codec::fields(codec::custom<T>(
        "config", [](T&, const auto*, codec::DecodeContext&) {},
        [](const T& record, JSONObject& out) { out.append("config", record.config.phoneJSON()); }));
};

// Needs its own pair of lists, since a specialization for Config does not carry over to another
// type. Keep both in step: with only `fields`, the deck would not be written through phoneJSON().
template <>
struct codec::Record<ServerMessage::ConfigUpdated> {
    using T = ServerMessage::ConfigUpdated;
    static constexpr auto fields = codec::fields(codec::required("config", &T::config));
    static constexpr auto encodeFields = codec::fields(codec::custom<T>(
        "config", [](T&, const auto*, codec::DecodeContext&) {},
        [](const T& record, JSONObject& out) { out.append("config", record.config.phoneJSON()); }));
};

// The quoted names are the wire format and are independent of the C++ members: renaming a member
// leaves the JSON alone, changing a string does not. No case may use the key "type", because the
// flat object keeps the tag there.
template <>
struct codec::Record<ServerMessage::Result> {
    using T = ServerMessage::Result;
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &T::buttonId), codec::required("success", &T::success),
                      codec::optional("error", &T::error), codec::optional("warnings", &T::warnings));
};

// The empty list is still required to be spelled out, because the coding is instantiated for Pong
// as for the other cases.
template <>
struct codec::Record<ServerMessage::Pong> {
    static constexpr auto fields = codec::fields();
};

template <>
struct codec::Record<ServerMessage::AuthChallenge> {
    static constexpr auto fields = codec::fields(codec::required("nonce", &ServerMessage::AuthChallenge::nonce));
};

template <>
struct codec::Record<ServerMessage::AuthResult> {
    using T = ServerMessage::AuthResult;
    static constexpr auto fields =
        codec::fields(codec::required("success", &T::success), codec::optional("error", &T::error));
};

// The change id is optional: a button changed without one is sent without the key.
template <>
struct codec::Record<ServerMessage::ButtonUpdated> {
    using T = ServerMessage::ButtonUpdated;
    static constexpr auto fields =
        codec::fields(codec::required("button", &T::button), codec::optional("transactionId", &T::transactionId));
};

// The diff sits under its own "diff" key and is not spread into the flat object, so its field
// names cannot collide with "type".
template <>
struct codec::Record<ServerMessage::ConfigDiff> {
    static constexpr auto fields = codec::fields(codec::required("diff", &ServerMessage::ConfigDiff::diff));
};

template <>
struct codec::Record<ServerMessage::GroupUpdated> {
    using T = ServerMessage::GroupUpdated;
    static constexpr auto fields =
        codec::fields(codec::required("groupId", &T::groupId), codec::required("collapsed", &T::collapsed));
};

// With neither optional field set, the payload holds the barcode alone.
template <>
struct codec::Record<ServerMessage::ProductLookup> {
    using T = ServerMessage::ProductLookup;
    static constexpr auto fields =
        codec::fields(codec::required("barcode", &T::barcode), codec::optional("productName", &T::productName),
                      codec::optional("error", &T::error));
};

template <>
struct codec::Record<ServerMessage::ContextUpdate> {
    static constexpr auto fields = codec::fields(codec::required("context", &ServerMessage::ContextUpdate::context));
};

template <>
struct codec::Record<ServerMessage::TranscriptionsUpdated> {
    using T = ServerMessage::TranscriptionsUpdated;
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &T::buttonId), codec::required("data", &T::data));
};

// Shares the key "manifest" with ManifestUpdated; the reader tells them apart by the tag before
// any field is read.
template <>
struct codec::Record<ServerMessage::Manifest> {
    static constexpr auto fields = codec::fields(codec::required("manifest", &ServerMessage::Manifest::manifest));
};

template <>
struct codec::Record<ServerMessage::ManifestUpdated> {
    static constexpr auto fields =
        codec::fields(codec::required("manifest", &ServerMessage::ManifestUpdated::manifest));
};

// The page is nested under "page", so its own keys stay separate from the "pageId" beside it.
template <>
struct codec::Record<ServerMessage::PageContent> {
    using T = ServerMessage::PageContent;
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("page", &T::page));
};

// Member pointers carry the types, so "totalCount" is coded as an optional 64-bit integer with no
// type named here.
template <>
struct codec::Record<ServerMessage::GroupContent> {
    using T = ServerMessage::GroupContent;
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("groupId", &T::groupId),
                      codec::required("buttons", &T::buttons), codec::required("hasMore", &T::hasMore),
                      codec::optional("totalCount", &T::totalCount));
};

// The order of this list is the order of the keys in the JSON, with the three locating ids ahead
// of the buttons.
template <>
struct codec::Record<ServerMessage::ChildrenContent> {
    using T = ServerMessage::ChildrenContent;
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("groupId", &T::groupId),
                      codec::required("parentButtonId", &T::parentButtonId), codec::required("buttons", &T::buttons),
                      codec::required("hasMore", &T::hasMore), codec::optional("cursor", &T::cursor));
};

// The required ids and flag alternate with optional fields; leaving an optional one out does not
// change the order of the rest.
template <>
struct codec::Record<ServerMessage::ActionResult> {
    using T = ServerMessage::ActionResult;
    static constexpr auto fields =
        codec::fields(codec::required("pageId", &T::pageId), codec::required("groupId", &T::groupId),
                      codec::optional("buttonId", &T::buttonId), codec::required("actionId", &T::actionId),
                      codec::required("success", &T::success), codec::optional("message", &T::message),
                      codec::optional("refresh", &T::refresh), codec::optional("updatedButton", &T::updatedButton));
};

template <>
struct codec::Record<ServerMessage::DockData> {
    static constexpr auto fields = codec::fields(codec::required("apps", &ServerMessage::DockData::apps));
};

// "counts" is an object keyed by browser name, beside the "tabs" array.
template <>
struct codec::Record<ServerMessage::TabsData> {
    using T = ServerMessage::TabsData;
    static constexpr auto fields =
        codec::fields(codec::required("tabs", &T::tabs), codec::optional("counts", &T::counts));
};

template <>
struct codec::Record<ServerMessage::VSCodeData> {
    static constexpr auto fields = codec::fields(codec::required("windows", &ServerMessage::VSCodeData::windows));
};

// Like the dock and window lists, the array is wrapped in a keyed object, because a message must
// be an object to hold its tag.
template <>
struct codec::Record<ServerMessage::SpacesData> {
    static constexpr auto fields = codec::fields(codec::required("spaces", &ServerMessage::SpacesData::spaces));
};

// The coding of every case is compiled once, in ServerMessage.cpp.
extern template struct codec::RecordCoding<ServerMessage::Config>;
// These declarations come after the Record specializations because a specialization must be
// declared before anything instantiates code that uses it. They suppress implicit instantiation in
// each including file, so keep the list equal to the one in the source file.
extern template struct codec::RecordCoding<ServerMessage::ConfigUpdated>;
extern template struct codec::RecordCoding<ServerMessage::Result>;
extern template struct codec::RecordCoding<ServerMessage::Pong>;
extern template struct codec::RecordCoding<ServerMessage::AuthChallenge>;
extern template struct codec::RecordCoding<ServerMessage::AuthResult>;
extern template struct codec::RecordCoding<ServerMessage::ButtonUpdated>;
extern template struct codec::RecordCoding<ServerMessage::ConfigDiff>;
extern template struct codec::RecordCoding<ServerMessage::GroupUpdated>;
extern template struct codec::RecordCoding<ServerMessage::ProductLookup>;
extern template struct codec::RecordCoding<ServerMessage::ContextUpdate>;
extern template struct codec::RecordCoding<ServerMessage::TranscriptionsUpdated>;
extern template struct codec::RecordCoding<ServerMessage::Manifest>;
extern template struct codec::RecordCoding<ServerMessage::ManifestUpdated>;
extern template struct codec::RecordCoding<ServerMessage::PageContent>;
extern template struct codec::RecordCoding<ServerMessage::GroupContent>;
extern template struct codec::RecordCoding<ServerMessage::ChildrenContent>;
extern template struct codec::RecordCoding<ServerMessage::ActionResult>;
extern template struct codec::RecordCoding<ServerMessage::DockData>;
extern template struct codec::RecordCoding<ServerMessage::TabsData>;
extern template struct codec::RecordCoding<ServerMessage::VSCodeData>;
extern template struct codec::RecordCoding<ServerMessage::SpacesData>;

// The flat object: "type" first, then the case's keys in order; absent fields left out.
JSONValue encode(const ServerMessage& message);
// Builds the encode() tree first and then writes it, so the text includes "type"; use response()
// or notification() for the JSON-RPC envelope. A writer failure is returned as the error.
std::expected<std::string, JSONWriteError> toJSONText(const ServerMessage& message);

}  // namespace corvane
