/*
 * Checks how client messages are read and written in two forms: a JSON-RPC request, where the
 * method name picks the case, and a flat object, where the "type" key does. A table of request
 * frames drives both the decoding test and the round-trip test, and a second table covers flat
 * objects. Further tests pin the names of the cases, the encoded text and the mapping of failures
 * to RPC errors.
 */
#include "core/protocol/ClientMessage.h"

#include "core/codec/JSONText.h"
#include "core/protocol/EditPickerDataResult.h"
#include "core/protocol/RPCEnvelope.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

namespace corvane {
namespace {

using M = ClientMessage;

// What one inbound request frame must give: the typed message, or the exact failure.
struct Refused {
    // Compared separately from the details, since a bad method name and bad params give details of
    // different sorts.
    ClientRequestError::Kind kind;
    // The error's details: the method name, or the decoding failure.
    std::string details;
};

// One row of the request table. The expected alternative decides which branch the test takes: a
// ClientMessage means decoding must succeed, a Refused means it must fail in just that way.
struct FrameCase {
    std::string method;
    std::string params;  // the params object's text; empty for none
    std::variant<ClientMessage, Refused> expected;
};

// Builds the request by joining text, without escaping: the method must not need JSON escapes, and
// params must already be valid JSON.
std::string frameText(const FrameCase& c) {
    std::string frame = R"({"jsonrpc":"2.0","id":"r1","method":")" + c.method + "\"";
    // Empty text leaves the params key out altogether, which is a different frame from one with
    // "{}"; the table has rows of both sorts.
    if (!c.params.empty()) frame += R"(,"params":)" + c.params;
    return frame + "}";
}

// Runs both decoding stages, first the envelope and then the message. A failure in the first stage
// means the test input is broken, so it is recorded as a test failure here and not handed to the
// caller as a result to compare.
std::expected<ClientMessage, ClientRequestError> decodeFrame(const std::string& frame) {
    auto envelope = decodeEnvelope(frame);
    if (!envelope) {
        ADD_FAILURE() << "envelope: " << envelope.error().describe() << "\n" << frame;
        // ADD_FAILURE doesn't leave the function, so some error must be returned. The test has
        // already failed by now, so a row that expects methodNotFound cannot pass by accident.
        return std::unexpected(ClientRequestError::methodNotFound(""));
    }
    auto* request = std::get_if<RPCRequest>(&*envelope);
    // An envelope can hold other things than a request, and only a request carries a method to
    // decode.
    if (request == nullptr) {
        ADD_FAILURE() << "not a request: " << frame;
        return std::unexpected(ClientRequestError::methodNotFound(""));
    }
    // The request is moved out of the local envelope, which isn't used again.
    return ClientMessage::decode(std::move(*request));
}

// The details must match the decoder's message word for word, including the path to the failing
// value.
Refused invalid(std::string details) { return {ClientRequestError::Kind::invalidParams, std::move(details)}; }

EditOperation deleteButton(std::string id) {
    return EditOperation::delete_(EditTarget{EditItemKind::button, std::move(id)});
}

// Missing params are read like an empty object: client.execute without params fails with buttonId
// missing at <root>, whereas {"buttonId":null} fails at buttonId itself. Deeper failures carry the
// full path, such as operations.1.op for the second operation. A new message type needs a row here
// that decodes to it, or the count of cases reached falls short.
const FrameCase kFrames[] = {
    // One frame per phone method.
    {"client.execute", R"({"buttonId":"b1","replacements":{"branch":"main"}})",
     M{M::Execute{"b1", std::map<std::string, std::string>{{"branch", "main"}}}}},
    {"client.get_config", "", M{M::GetConfig{}}},
    {"client.ping", "{}", M{M::Ping{}}},
    {"client.authenticate", R"({"response":"c2ln"})", M{M::Authenticate{"c2ln"}}},
    {"client.update_button", R"({"buttonId":"b1","updates":{"checked":true,"transactionId":"t1"}})",
     M{M::UpdateButton{"b1", ButtonUpdate{.checked = true, .transactionId = "t1"}}}},
    {"client.update_group", R"({"groupId":"g1","updates":{}})", M{M::UpdateGroup{"g1", GroupUpdate{}}}},
    {"client.scan_barcode", R"({"code":"4006381333931","groupId":"g"})",
     M{M::ScanBarcode{"4006381333931", std::nullopt, "g"}}},
    {"client.save_transcription", R"({"text":"hello","buttonId":"b1","timestamp":"2024-05-01T10:00:00Z"})",
     M{M::SaveTranscription{"hello", "b1", "2024-05-01T10:00:00Z"}}},
    {"client.delete_transcription", R"({"buttonId":"b1","timestamp":"t"})", M{M::DeleteTranscription{"b1", "t"}}},
    {"client.request_page", R"({"pageId":"main"})", M{M::RequestPage{"main"}}},
    {"client.request_group_content", R"({"pageId":"main","groupId":"git"})", M{M::RequestGroupContent{"main", "git"}}},
    {"client.request_children", R"({"pageId":"p","groupId":"g","buttonId":"b","cursor":"20"})",
     M{M::RequestChildren{"p", "g", "b", "20"}}},
    {"client.execute_action",
     R"({"pageId":"p","groupId":"g","actionId":"merge","context":{"n":{"type":"int","value":2},"x":{"type":"null"}}})",
     M{M::ExecuteAction{
         "p", "g", std::nullopt, "merge",
         std::map<std::string, ActionValue>{{"n", ActionValue::integer(2)}, {"x", ActionValue::null()}}}}},
    {"client.load_test_config", R"({"path":"/tmp/deck.yaml"})", M{M::LoadTestConfig{"/tmp/deck.yaml"}}},
    {"client.cancel_request", R"({"requestId":"r0"})", M{M::CancelRequest{"r0"}}},
    {"client.resync_state", "", M{M::ResyncState{}}},
    {"client.media_put_init", R"({"kind":"image","mimeType":"image/png","sizeBytes":1024,"sha256":"ab"})",
     M{M::MediaPutInit{MediaKind::image, "image/png", 1024, "ab", std::nullopt}}},
    {"client.media_put_chunk", R"({"transferId":"t","index":3,"dataBase64":"AAEC"})",
     M{M::MediaPutChunk{"t", 3, "AAEC"}}},
    {"client.media_put_complete", R"({"transferId":"t"})", M{M::MediaPutComplete{"t"}}},
    {"client.media_get", R"({"mediaId":"m","preferredTransport":"binary_ws"})",
     M{M::MediaGet{"m", MediaTransport::binaryWebSocket}}},
    {"client.media_cancel_transfer", R"({"transferId":"t"})", M{M::MediaCancelTransfer{"t"}}},
    {"client.apply_edits", R"({"editId":"e1","operations":[{"op":"delete","target":{"kind":"button","id":"b1"}}]})",
     M{ApplyEditsParams{"e1", std::nullopt, {deleteButton("b1")}}}},
    {"client.edit_picker_data", "", M{M::EditPickerData{}}},

    // Optional keys: null counts as absent; keys of other cases are ignored.
    {"client.execute", R"({"buttonId":"b1","replacements":null,"pageId":"x"})", M{M::Execute{"b1"}}},
    {"client.apply_edits", R"({"editId":"e1","editSessionId":null,"operations":[]})", M{ApplyEditsParams{"e1"}}},

    // The method alone decides the case: a "type" in the params is not looked at.
    {"client.execute", R"({"type":"ping","buttonId":"b1"})", M{M::Execute{"b1"}}},
    {"client.execute", R"({"type":"ping"})",
     invalid("key not found at <root>: No value associated with key 'buttonId'.")},
    {"client.ping", R"({"type":"execute","buttonId":"b1"})", M{M::Ping{}}},
    {"client.update_button", R"({"type":17,"buttonId":"b1","updates":{}})", M{M::UpdateButton{"b1"}}},

    // Methods are matched exactly: the legacy camelCase tags are no method names.
    {"client.updateButton", R"({"buttonId":"b1","updates":{}})",
     Refused{ClientRequestError::Kind::methodNotFound, "client.updateButton"}},
    {"client.Execute", R"({"buttonId":"b1"})", Refused{ClientRequestError::Kind::methodNotFound, "client.Execute"}},
    {"execute", R"({"buttonId":"b1"})", Refused{ClientRequestError::Kind::methodNotFound, "execute"}},
    {"event.pong", "", Refused{ClientRequestError::Kind::methodNotFound, "event.pong"}},

    // Params that do not fit the case.
    {"client.execute", "", invalid("key not found at <root>: No value associated with key 'buttonId'.")},
    {"client.execute", R"({"buttonId":null})",
     invalid("value not found at buttonId: Expected String value but found null instead.")},
    {"client.execute", R"({"buttonId":"b","replacements":{"a":1}})",
     invalid("type mismatch at replacements.a: Expected to decode String but found an integer instead.")},
    {"client.media_put_chunk", R"({"transferId":"t","index":"3","dataBase64":""})",
     invalid("type mismatch at index: Expected to decode Int but found a string instead.")},
    {"client.media_put_init", R"({"kind":"Image","mimeType":"a","sizeBytes":1,"sha256":"x"})",
     invalid("data corrupted at kind: Cannot initialize MediaKind from invalid String value Image")},
    {"client.update_button", R"({"buttonId":"b1"})",
     invalid("key not found at <root>: No value associated with key 'updates'.")},
    {"client.update_group", R"({"groupId":"g","updates":{"collapsed":"yes"}})",
     invalid("type mismatch at updates.collapsed: Expected to decode Bool but found a string instead.")},
    {"client.apply_edits", R"({"editId":"e1"})",
     invalid("key not found at <root>: No value associated with key 'operations'.")},
    {"client.apply_edits",
     R"({"editId":"e1","operations":[{"op":"delete","target":{"kind":"button","id":"b"}},{"op":"rename"}]})",
     invalid("data corrupted at operations.1.op: Cannot initialize Op from invalid String value rename")},
    {"client.execute_action",
     R"({"pageId":"p","groupId":"g","actionId":"a","context":{"n":{"type":"float","value":1}}})",
     invalid("data corrupted at context.n: Unknown ActionValue type: float")},
};

TEST(ClientMessageTest, InboundFrames) {
    // A set, because several rows may reach the same case: client.execute decodes successfully in
    // three rows but counts once.
    std::set<M::MessageType> casesReached;
    for (const FrameCase& c : kFrames) {
        std::string frame = frameText(c);
        SCOPED_TRACE(frame);
        auto decoded = decodeFrame(frame);
        if (const auto* message = std::get_if<ClientMessage>(&c.expected)) {
            // A failed ASSERT ends the whole test, so later rows do not run; the trace holds the
            // frame that stopped it.
            ASSERT_TRUE(decoded) << decoded.error().details();
            EXPECT_EQ(*decoded, *message) << coding_test::jsonText(*decoded);
            // Records the type that decoding produced, not the one the row expects, so the final
            // count rests on real results.
            casesReached.insert(decoded->type());
        } else {
            const auto& refused = std::get<Refused>(c.expected);
            ASSERT_FALSE(decoded) << coding_test::jsonText(*decoded);
            EXPECT_EQ(decoded.error().kind, refused.kind);
            // The error keeps the full method name even when the params were at fault and the
            // details speak only of them.
            EXPECT_EQ(decoded.error().method, c.method);
            EXPECT_EQ(decoded.error().details(), refused.details);
        }
    }
    // Guards against a message type without a successful row. It must rise together with the count
    // in the next test when a type is added.
    EXPECT_EQ(casesReached.size(), 23u);
}

TEST(ClientMessageTest, EveryMethodReachesItsCase) {
    std::size_t methods = 0;
    // Walks the enum itself instead of a list kept by hand, so a new type is covered without
    // editing the loop.
    for (auto type : codec::allCases<M::MessageType>()) {
        auto method = M::methodFor(type);
        // Going to the name and back also catches two types sharing one method name, since the
        // lookup could return only one of them.
        EXPECT_EQ(M::typeForMethod(method), type) << method;
        ++methods;
    }
    EXPECT_EQ(methods, 23u);
    // Each case's frame in kFrames above came back as that case; check the names besides.
    M updateButton{M::UpdateButton{"b"}};
    // The tag, the method and the message type are three separate names. For this case the tag and
    // message type agree, but the method is in snake case.
    EXPECT_EQ(updateButton.tag(), "updateButton");
    EXPECT_EQ(updateButton.method(), "client.update_button");
    EXPECT_EQ(updateButton.messageType(), "updateButton");
    M picker{M::EditPickerData{}};
    // Here the tag is in snake case and differs from the message type, so neither name can be used
    // in place of the other.
    EXPECT_EQ(picker.tag(), "edit_picker_data");
    EXPECT_EQ(picker.method(), EditPickerDataRequest::method);
    EXPECT_EQ(picker.messageType(), "editPickerData");
    EXPECT_EQ(M{M::GetConfig{}}.messageType(), "getConfig");
    // Both request types declare the method name on their own, so these checks keep the two
    // definitions in step.
    EXPECT_EQ(M{ApplyEditsParams{}}.method(), ApplyEditsRequest::method);
}

// The flat tagged object: the form a sender encodes and `decode(const JSONValue&)` reads.
struct FlatCase {
    // Complete JSON text, including the "type" key that the request form does without.
    const char* flat;
    std::variant<ClientMessage, std::string> expected;  // the message, or the failure's text
};

// Tags follow no single style and are matched exactly: updateButton is accepted and update_button
// refused, although client.update_button is the method name, while apply_edits is accepted in
// snake case. An unknown, missing, null or mistyped tag each gives its own message. Keys that the
// chosen case does not use are ignored, as with the buttonId given to ping.
const FlatCase kFlatObjects[] = {
    {R"({"type":"ping"})", M{M::Ping{}}},
    {R"({"type":"ping","buttonId":"b1"})", M{M::Ping{}}},
    {R"({"type":"updateButton","buttonId":"b1","updates":{}})", M{M::UpdateButton{"b1"}}},
    {R"({"type":"scanBarcode","code":"1"})", M{M::ScanBarcode{"1"}}},
    {R"({"type":"update_button","buttonId":"b1","updates":{}})", "Unknown message type: \"update_button\""},
    {R"({"type":"Execute","buttonId":"b1"})", "Unknown message type: \"Execute\""},
    {R"({"type":""})", "Unknown message type: \"\""},
    {R"({"buttonId":"b1"})", "key not found at <root>: No value associated with key 'type'."},
    {R"({"type":null})", "value not found at type: Expected String value but found null instead."},
    {R"({"type":1})", "type mismatch at type: Expected to decode String but found an integer instead."},
    {R"(["ping"])", "type mismatch at <root>: Expected to decode Mapping but found an array instead."},
    {R"({"type":"execute"})", "key not found at <root>: No value associated with key 'buttonId'."},
    {R"({"type":"apply_edits","editId":"e1","operations":[]})", M{ApplyEditsParams{"e1"}}},
};

TEST(ClientMessageTest, FlatObjects) {
    for (const FlatCase& c : kFlatObjects) {
        SCOPED_TRACE(c.flat);
        auto value = parseJSON(c.flat);
        ASSERT_TRUE(value);
        // Passing a JSONValue selects the overload that reads "type"; the request overload goes by
        // the method instead.
        auto decoded = ClientMessage::decode(*value);
        if (const auto* message = std::get_if<ClientMessage>(&c.expected)) {
            ASSERT_TRUE(decoded) << decoded.error().describe();
            EXPECT_EQ(*decoded, *message);
        } else {
            ASSERT_FALSE(decoded);
            // The failure is compared as text, so rewording an error message means changing the
            // table too.
            EXPECT_EQ(decoded.error().describe(), std::get<std::string>(c.expected));
        }
    }
    auto unknown = ClientMessage::decode(*parseJSON(R"({"type":"Execute"})"));
    ASSERT_FALSE(unknown);
    // This must be an ASSERT: the next line dereferences the pointer, and a null would crash the
    // test program instead of failing one test.
    ASSERT_NE(unknown.error().unknownType(), nullptr);
    // The raw tag is kept without the quotes that describe() puts around it.
    EXPECT_EQ(unknown.error().unknownType()->rawType, "Execute");
}

// Absent optional fields are omitted, never written as null, and "type" comes first.
TEST(ClientMessageTest, EncodesTheFlatForm) {
    EXPECT_EQ(coding_test::jsonText(M{M::ScanBarcode{"123"}}), R"({"type":"scanBarcode","code":"123"})");
    // The required operations list is written even when empty, because decoding fails without it;
    // the absent edit session id is left out.
    EXPECT_EQ(coding_test::jsonText(M{ApplyEditsParams{"e1"}}),
              R"({"type":"apply_edits","editId":"e1","operations":[]})");
    EXPECT_EQ(coding_test::jsonText(M{M::ExecuteAction{"p", "g", "b", "a"}}),
              R"({"type":"execute_action","pageId":"p","groupId":"g","buttonId":"b","actionId":"a"})");
    // The updates object holds just the one field that was set, so a receiver can tell an
    // untouched field from a changed one.
    EXPECT_EQ(coding_test::jsonText(M{M::UpdateButton{"b1", ButtonUpdate{.label = "Hi"}}}),
              R"({"type":"updateButton","buttonId":"b1","updates":{"label":"Hi"}})");
    EXPECT_EQ(coding_test::jsonText(M{M::GetConfig{}}), R"({"type":"get_config"})");
}

// Starts from the typed messages of the table, not from its params text, and sends each through
// both forms. This catches a field that is read but not written, or one handled in only one of the
// two forms.
TEST(ClientMessageTest, EveryFrameCaseRoundTrips) {
    for (const FrameCase& c : kFrames) {
        const auto* message = std::get_if<ClientMessage>(&c.expected);
        // Rows that expect a refusal hold no message to encode.
        if (message == nullptr) continue;
        SCOPED_TRACE(coding_test::jsonText(*message));
        auto flat = ClientMessage::decode(encode(*message));
        ASSERT_TRUE(flat) << flat.error().describe();
        EXPECT_EQ(*flat, *message);
        // The same message now goes out as a request, where the method alone must carry the case
        // back through the other decode overload.
        auto request = message->request("r9");
        EXPECT_EQ(request.method, message->method());
        auto fromRequest = ClientMessage::decode(request);
        ASSERT_TRUE(fromRequest) << fromRequest.error().details();
        EXPECT_EQ(*fromRequest, *message);
    }
    // A case without fields sends no params key at all, though decoding accepts an empty object as
    // well.
    EXPECT_FALSE(M{M::Ping{}}.request("1").params.has_value());
}

TEST(ClientMessageTest, RequestErrorsMapToRPCErrors) {
    auto notFound = ClientRequestError::methodNotFound("client.nope");
    // The code and message are those JSON-RPC 2.0 sets for an unknown method; the domain code and
    // the details carry the more specific answer.
    EXPECT_EQ(notFound.rpcErrorCode(), -32601);
    EXPECT_EQ(notFound.rpcErrorMessage(), "Method not found");
    EXPECT_EQ(notFound.domainCode(), "method_not_found");
    EXPECT_EQ(notFound.details(), "client.nope");
    // The method is known and params is present but empty, so decoding gets as far as the missing
    // page id and reports -32602 instead of -32601.
    auto bad = decodeFrame(R"({"jsonrpc":"2.0","id":"1","method":"client.request_page","params":{}})");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rpcErrorCode(), -32602);
    EXPECT_EQ(bad.error().rpcErrorMessage(), "Invalid params");
    EXPECT_EQ(bad.error().domainCode(), "invalid_params");
}

}  // namespace
}  // namespace corvane
