/*
 * Checks the text that requests, notifications, responses and errors are written as, and that this
 * text decodes back to an equal record. A table pairs each envelope with its exact JSON, and every
 * row runs through direct text output, through the encoded tree and back through decodeEnvelope.
 * The remaining checks encode single records outside the envelope.
 */
#include "core/protocol/RPCEnvelope.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace corvane {
namespace {

TEST(RPCEncodingTest, RecordsWriteTheirKeysAndLeaveAbsentFieldsOut) {
    struct Case {
        const char* name;
        RPCEnvelope envelope;
        const char* text;
    };
    // Absent and empty are kept apart: params that were not given are left out, an empty object is
    // written as {}, and a null result is written because a response without any result would be
    // invalid.
    const Case cases[] = {
        {"request without params", RPCRequest::make("7", "client.execute"),
         R"({"jsonrpc":"2.0","id":"7","method":"client.execute"})"},
        {"request with params", RPCRequest::make("7", "client.execute", JSONObject{{"buttonId", "b"}}),
         R"({"jsonrpc":"2.0","id":"7","method":"client.execute","params":{"buttonId":"b"}})"},
        {"notification without params", RPCNotification::make("event.ping"),
         R"({"jsonrpc":"2.0","method":"event.ping"})"},
        {"notification with empty params", RPCNotification::make("event.x", JSONObject{}),
         R"({"jsonrpc":"2.0","method":"event.x","params":{}})"},
        {"null result is written", RPCResponse::withResult("7", JSONValue()),
         R"({"jsonrpc":"2.0","id":"7","result":null})"},
        {"result", RPCResponse::withResult("7", JSONObject{{"ok", true}, {"n", 1.0}}),
         R"({"jsonrpc":"2.0","id":"7","result":{"ok":true,"n":1.0}})"},
        {"id and result with escapes", RPCResponse::withResult("a\"b\n", JSONValue("café\t")),
         R"({"jsonrpc":"2.0","id":"a\"b\n","result":"café\t"})"},
        {"error without data", RPCResponse::withError("7", RPCError::make(-32601, "Method not found")),
         R"({"jsonrpc":"2.0","id":"7","error":{"code":-32601,"message":"Method not found"}})"},
        {"error with data",
         RPCResponse::withError(
             "7", RPCError::make(-32600, "Invalid request", JSONObject{{"domainCode", "invalid_request"}})),
         R"({"jsonrpc":"2.0","id":"7","error":{"code":-32600,"message":"Invalid request",)"
         R"("data":{"domainCode":"invalid_request"}}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coding_test::jsonText(c.envelope), c.text) << c.name;
        // The second route builds a JSON tree first, and its text must keep the same member order
        // as the direct output.
        EXPECT_EQ(coding_test::jsonText(encode(c.envelope)), c.text) << c.name;

        auto decoded = decodeEnvelope(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().describe();
        EXPECT_EQ(*decoded, c.envelope) << c.name;
    }
}

TEST(RPCEncodingTest, EachRecordEncodesAlone) {
    RPCRequest request = RPCRequest::make("1", "m");
    EXPECT_EQ(request.jsonrpc, RPCRequest::version);
    EXPECT_EQ(RPCNotification::version, "2.0");
    EXPECT_EQ(RPCResponse::version, "2.0");
    EXPECT_EQ(coding_test::jsonText(request), R"({"jsonrpc":"2.0","id":"1","method":"m"})");
    // An error's data may be any JSON value, and an empty list still counts as present.
    EXPECT_EQ(coding_test::jsonText(RPCError::make(3, "x", JSONArray{})), R"({"code":3,"message":"x","data":[]})");
    // Comparing trees ignores member order: method is listed first here, although the text starts
    // with jsonrpc.
    EXPECT_EQ(encode(RPCNotification::make("n")), JSONValue(JSONObject{{"method", "n"}, {"jsonrpc", "2.0"}}));
    // JSON has no notation for infinity, so writing the text fails, even though the record itself
    // can hold the value.
    EXPECT_FALSE(toJSONText(RPCResponse::withResult("1", JSONArray{1, std::numeric_limits<double>::infinity()})));
}

}  // namespace
}  // namespace corvane
