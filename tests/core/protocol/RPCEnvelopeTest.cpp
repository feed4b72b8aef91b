/*
 * Pins down how JSON-RPC frames are decoded: which record each shape becomes and, for a faulty
 * frame, which fault is reported first and with what path and wording. A table of frames drives
 * the main test, which sends each one through both the tree and the text overload of
 * decodeEnvelope and compares the outcomes in one shared helper. Separate tests cover what the
 * table does not compare, namely the key stored in an error, the split between syntax and decoding
 * errors, and records decoded without the envelope.
 */
#include "core/protocol/RPCEnvelope.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace corvane {
namespace {

using Kind = codec::DecodingError::Kind;

// The path joins its parts with dots, as in "error.code", and is empty for the frame itself. For a
// missing key it names the enclosing object, so an error object without code has the path "error".
struct ExpectedError {
    Kind kind;
    std::string path;
    std::string description;
};

// The expected variant says which way the frame must go: an envelope means it decodes to an equal
// record, an ExpectedError means it fails with that fault. The frame must be valid JSON in either
// case, since the test parses it on its own first.
struct EnvelopeCase {
    const char* name;
    std::string frame;
    std::variant<RPCEnvelope, ExpectedError> expected;
};

// Uses the same id and method as the frames in the table. Without params the request has none,
// which is not equal to a request with an empty object.
RPCEnvelope request(std::optional<JSONObject> params = std::nullopt) {
    return RPCRequest::make("7", "client.execute", std::move(params));
}

// The path comes last and defaults to the frame itself, where faults about the envelope as a whole
// are reported.
ExpectedError corrupted(std::string description, std::string path = "") {
    return {Kind::DataCorrupted, std::move(path), std::move(description)};
}

// The members present choose the record first: method makes a request or, without id, a
// notification; id with result or error makes a response. Unknown keys are checked next, then the
// version. So zeta beside version 1.0 is reported as an unknown key, but zeta without method or id
// is a shape fault. A null params is absent, whereas a null error still counts as present beside a
// result. Unknown keys sort by code point: Z, a, é. The largest 64-bit code is
// 9223372036854775807, so one more fails, while -9223372036854775808 still fits.
const EnvelopeCase kEnvelopeFrames[] = {
    // Requests and their params.
    {"request without params", R"({"jsonrpc":"2.0","id":"7","method":"client.execute"})", request()},
    {"null params are absent", R"({"jsonrpc":"2.0","id":"7","method":"client.execute","params":null})", request()},
    {"empty params", R"({"jsonrpc":"2.0","id":"7","method":"client.execute","params":{}})", request(JSONObject{})},
    {"params hold any JSON",
     R"({"params":{"buttonId":"b","n":[1,2.5,null]},"method":"client.execute","id":"7","jsonrpc":"2.0"})",
     request(JSONObject{{"buttonId", "b"}, {"n", JSONArray{1, 2.5, nullptr}}})},
    {"params as a list", R"({"jsonrpc":"2.0","id":"7","method":"client.execute","params":[1]})",
     ExpectedError{Kind::TypeMismatch, "params", "Expected to decode Mapping but found an array instead."}},
    {"params as a text", R"({"jsonrpc":"2.0","id":"7","method":"client.execute","params":"x"})",
     ExpectedError{Kind::TypeMismatch, "params", "Expected to decode Mapping but found a string instead."}},

    // The id.
    {"numeric id", R"({"jsonrpc":"2.0","id":7,"method":"client.execute"})",
     ExpectedError{Kind::TypeMismatch, "id", "Expected to decode String but found an integer instead."}},
    {"empty id", R"({"jsonrpc":"2.0","id":"","method":"client.execute"})", corrupted("Field 'id' must not be empty")},
    {"null id", R"({"jsonrpc":"2.0","id":null,"method":"client.execute"})",
     ExpectedError{Kind::ValueNotFound, "id", "Expected String value but found null instead."}},
    {"blank id is not empty", R"({"jsonrpc":"2.0","id":" ","method":"m"})", RPCRequest::make(" ", "m")},

    // The method.
    {"empty method", R"({"jsonrpc":"2.0","id":"7","method":""})", corrupted("Field 'method' must not be empty")},
    {"method as an object", R"({"jsonrpc":"2.0","id":"7","method":{}})",
     ExpectedError{Kind::TypeMismatch, "method", "Expected to decode String but found an object instead."}},

    // Notifications.
    {"notification", R"({"jsonrpc":"2.0","method":"event.protocol_hello"})",
     RPCNotification::make("event.protocol_hello")},
    {"notification with params", R"({"jsonrpc":"2.0","method":"event.x","params":{"a":true}})",
     RPCNotification::make("event.x", JSONObject{{"a", true}})},
    {"adding an id makes a request", R"({"jsonrpc":"2.0","method":"event.protocol_hello","id":"1"})",
     RPCRequest::make("1", "event.protocol_hello")},
    {"notification carrying result", R"({"jsonrpc":"2.0","method":"m","result":1})",
     corrupted("Unknown key(s): result")},

    // Responses.
    {"null result is present", R"({"jsonrpc":"2.0","id":"7","result":null})",
     RPCResponse::withResult("7", JSONValue())},
    {"result of any JSON", R"({"jsonrpc":"2.0","id":"7","result":[1,{"a":"b"}]})",
     RPCResponse::withResult("7", JSONArray{1, JSONObject{{"a", "b"}}})},
    {"error reply", R"({"jsonrpc":"2.0","id":"7","error":{"code":-32600,"message":"Invalid request","data":{"x":1}}})",
     RPCResponse::withError("7", RPCError::make(-32600, "Invalid request", JSONObject{{"x", 1}}))},
    {"error with null data", R"({"jsonrpc":"2.0","id":"7","error":{"code":1,"message":"m","data":null}})",
     RPCResponse::withError("7", RPCError::make(1, "m"))},
    {"result and error", R"({"jsonrpc":"2.0","id":"7","result":1,"error":{"code":1,"message":"m"}})",
     corrupted("Response must contain exactly one of 'result' or 'error'")},
    {"result and null error", R"({"jsonrpc":"2.0","id":"7","result":1,"error":null})",
     corrupted("Response must contain exactly one of 'result' or 'error'")},
    {"null error", R"({"jsonrpc":"2.0","id":"7","error":null})",
     ExpectedError{Kind::ValueNotFound, "error", "Expected Mapping value but found null instead."}},
    {"error as a list", R"({"jsonrpc":"2.0","id":"7","error":[]})",
     ExpectedError{Kind::TypeMismatch, "error", "Expected to decode Mapping but found an array instead."}},
    {"error without code", R"({"jsonrpc":"2.0","id":"7","error":{"message":"m"}})",
     ExpectedError{Kind::KeyNotFound, "error", "Missing required key 'code'"}},
    {"error with empty message", R"({"jsonrpc":"2.0","id":"7","error":{"code":1,"message":""}})",
     corrupted("Field 'message' must not be empty", "error")},
    {"error without message", R"({"jsonrpc":"2.0","id":"7","error":{"code":1}})",
     ExpectedError{Kind::KeyNotFound, "error", "Missing required key 'message'"}},
    {"error with extra member", R"({"jsonrpc":"2.0","id":"7","error":{"code":1,"message":"m","extra":0}})",
     corrupted("Unknown key(s): extra", "error")},
    {"error code as text", R"({"jsonrpc":"2.0","id":"7","error":{"code":"1","message":"m"}})",
     ExpectedError{Kind::TypeMismatch, "error.code", "Expected to decode Int but found a string instead."}},
    {"error code with fraction", R"({"jsonrpc":"2.0","id":"7","error":{"code":1.5,"message":"m"}})",
     ExpectedError{Kind::TypeMismatch, "error.code",
                   "Expected to decode Int but found a floating-point number instead."}},
    {"error code beyond 64 bits", R"({"jsonrpc":"2.0","id":"7","error":{"code":9223372036854775808,"message":"m"}})",
     corrupted("Number 9223372036854775808 does not fit in a 64-bit integer.", "error.code")},
    {"error code at the range ends",
     R"({"jsonrpc":"2.0","id":"7","error":{"code":-9223372036854775808,"message":"m"}})",
     RPCResponse::withError("7", RPCError::make(std::numeric_limits<std::int64_t>::min(), "m"))},

    // Shapes.
    {"only an id", R"({"jsonrpc":"2.0","id":"7"})", corrupted("Invalid JSON-RPC envelope shape")},
    {"result without id", R"({"jsonrpc":"2.0","result":1})", corrupted("Invalid JSON-RPC envelope shape")},
    {"empty object", R"({})", corrupted("Invalid JSON-RPC envelope shape")},
    {"only an unknown member", R"({"jsonrpc":"2.0","zeta":1})", corrupted("Invalid JSON-RPC envelope shape")},
    {"array frame", R"([{"jsonrpc":"2.0","id":"7","method":"m"}])",
     ExpectedError{Kind::TypeMismatch, "", "Expected to decode Mapping but found an array instead."}},
    {"string frame", R"("hello")",
     ExpectedError{Kind::TypeMismatch, "", "Expected to decode Mapping but found a string instead."}},
    {"number frame", R"(42)",
     ExpectedError{Kind::TypeMismatch, "", "Expected to decode Mapping but found an integer instead."}},
    {"null frame", R"(null)", ExpectedError{Kind::ValueNotFound, "", "Expected Mapping value but found null instead."}},

    // Unknown keys come first.
    {"request carrying result", R"({"jsonrpc":"2.0","id":"7","method":"m","result":1})",
     corrupted("Unknown key(s): result")},
    {"unknown keys sorted", R"({"jsonrpc":"2.0","id":"7","method":"m","zeta":1,"alpha":2})",
     corrupted("Unknown key(s): alpha, zeta")},
    {"sorted by code point", R"({"jsonrpc":"2.0","id":"7","method":"m","\u00e9":1,"Z":2,"a":3})",
     corrupted("Unknown key(s): Z, a, \xC3\xA9")},
    {"unknown key before wrong version", R"({"jsonrpc":"1.0","id":"7","method":"m","zeta":1})",
     corrupted("Unknown key(s): zeta")},

    // The version.
    {"missing jsonrpc", R"({"id":"7","method":"m"})",
     ExpectedError{Kind::KeyNotFound, "", "Missing required key 'jsonrpc'"}},
    {"version 1.0", R"({"jsonrpc":"1.0","id":"7","method":"m"})",
     corrupted("Unsupported jsonrpc version '1.0' (expected '2.0')")},
    {"version 2.00", R"({"jsonrpc":"2.00","method":"m"})",
     corrupted("Unsupported jsonrpc version '2.00' (expected '2.0')")},
    {"version as a number", R"({"jsonrpc":2.0,"id":"7","result":1})",
     ExpectedError{Kind::TypeMismatch, "jsonrpc",
                   "Expected to decode String but found a floating-point number instead."}},
};

// Returns void because the ASSERT macros need that. A failed ASSERT leaves only this helper, so
// the caller's loop still goes on to the next frame.
void expectOutcome(const EnvelopeCase& c, const std::expected<RPCEnvelope, codec::DecodingError>& decoded,
                   const char* route) {
    // Adds the case name and the route to each failure reported until the function returns, since
    // the line number alone would not tell which row failed.
    SCOPED_TRACE(std::string(c.name) + " (" + route + ")");
    if (const auto* envelope = std::get_if<RPCEnvelope>(&c.expected)) {
        ASSERT_TRUE(decoded.has_value()) << decoded.error().describe();
        EXPECT_EQ(*decoded, *envelope);
        return;
    }
    // The variant has only two alternatives, so once the envelope is ruled out this get cannot
    // throw.
    const auto& error = std::get<ExpectedError>(c.expected);
    ASSERT_FALSE(decoded.has_value());
    // Kind, path and description are separate EXPECTs, so one run shows every part that differs.
    // The error may be read only after the ASSERT above has established that decoding failed.
    EXPECT_EQ(decoded.error().kind, error.kind) << decoded.error().describe();
    EXPECT_EQ(decoded.error().pathText(), error.path);
    EXPECT_EQ(decoded.error().description, error.description);
}

TEST(RPCEnvelopeTest, FramesDecodeToTheirRecordOrFirstFault) {
    for (const EnvelopeCase& c : kEnvelopeFrames) {
        // Parsing on its own first proves that the frame is well-formed, so any later failure must
        // come from decoding. A failure here ends the whole test, unlike one inside expectOutcome.
        auto value = parseJSON(c.frame);
        ASSERT_TRUE(value.has_value()) << c.name;

        // From a shared tree (members copied out) and from the frame text (moved out).
        expectOutcome(c, decodeEnvelope(*value), "tree");
        // The text overload has a wider error type, which holds either a syntax error or a
        // decoding error. The result is therefore converted to the tree overload's type before the
        // shared comparison.
        auto fromText = decodeEnvelope(c.frame);
        if (!fromText) {
            ASSERT_FALSE(fromText.error().isSyntaxError()) << c.name;
            // decodingError returns a pointer that is null for syntax errors, so it may be
            // dereferenced only after the check above.
            expectOutcome(c, std::unexpected(*fromText.error().decodingError()), "text");
        } else {
            // The bare envelope converts implicitly into a successful expected of the helper's
            // parameter type.
            expectOutcome(c, *fromText, "text");
        }
    }
}

// The error also stores the missing key as a field of its own, which expectOutcome does not
// compare.
TEST(RPCEnvelopeTest, MissingKeysNameTheKey) {
    auto decoded = decodeEnvelope(R"({"jsonrpc":"2.0","id":"7","error":{"message":"m"}})");
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().decodingError()->key, "code");

    // With a method and no id this already has the shape of a notification, so the missing version
    // is what gets reported, not an invalid shape.
    auto missingVersion = decodeEnvelope(R"({"method":"m"})");
    ASSERT_FALSE(missingVersion.has_value());
    EXPECT_EQ(missingVersion.error().decodingError()->key, "jsonrpc");
}

TEST(RPCEnvelopeTest, SyntaxErrorsAreToldApartFromDecodingErrors) {
    // The frame breaks off after a comma, so the parser fails before there is anything to decode,
    // and there is no decoding error to point to.
    auto broken = decodeEnvelope(R"({"jsonrpc":"2.0",)");
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().isSyntaxError());
    EXPECT_EQ(broken.error().decodingError(), nullptr);

    // Almost a million arrays are opened and none is closed. The parser has to come back with a
    // syntax error; one that recursed for each bracket without a limit could exhaust the stack
    // before it reached the end.
    auto deep = decodeEnvelope(R"({"jsonrpc":"2.0","id":"1","method":"m","params":{"a":)" + std::string(999'000, '['));
    ASSERT_FALSE(deep.has_value());
    EXPECT_TRUE(deep.error().isSyntaxError());

    // This is well-formed JSON of the wrong type, so it counts as a decoding error.
    auto shape = decodeEnvelope("[]");
    ASSERT_FALSE(shape.has_value());
    EXPECT_FALSE(shape.error().isSyntaxError());
    EXPECT_FALSE(shape.error().describe().empty());
}

TEST(RPCEnvelopeTest, RecordsDecodeOnTheirOwn) {
    // A response needs exactly one of result and error, also outside the envelope.
    auto neither = RPCResponse::decode(JSONObject{{"jsonrpc", "2.0"}, {"id", "7"}});
    // Through decodeEnvelope the same members fail as an invalid shape, because the envelope needs
    // result or error to recognize a response. Decoding the record directly skips that choice and
    // reaches the response's own rule.
    ASSERT_FALSE(neither.has_value());
    EXPECT_EQ(neither.error().description, "Response must contain exactly one of 'result' or 'error'");

    // The second argument is the path at which the object sits in its parent. The missing code is
    // therefore reported under "error", although the object passed in is the root of its own tree.
    auto error = RPCError::decode(JSONObject{{"message", "m"}}, {codec::CodingKey::key("error")});
    ASSERT_FALSE(error.has_value());
    EXPECT_EQ(error.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(error.error().pathText(), "error");

    JSONValue shared = JSONObject{{"jsonrpc", "2.0"}, {"method", "m"}, {"params", JSONObject{{"big", "payload"}}}};
    auto notification = RPCNotification::decode(shared);
    ASSERT_TRUE(notification.has_value());
    EXPECT_EQ(notification->params->find("big")->stringValue(), "payload");
    EXPECT_EQ(shared.find("params")->find("big")->stringValue(), "payload");  // a const tree is left intact
}

}  // namespace
}  // namespace corvane
