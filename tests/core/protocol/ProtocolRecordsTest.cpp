// Media transfer records, the protocol hello and media events, and the edit and picker-data
// records.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/CancelRequestResult.h"
#include "core/protocol/EditPickerDataResult.h"
#include "core/protocol/EditRejectionError.h"
#include "core/protocol/MediaGetResult.h"
#include "core/protocol/MediaPutInitResult.h"
#include "core/protocol/MediaReadyEvent.h"
#include "core/protocol/MediaTransferExpiredEvent.h"
#include "core/protocol/ProtocolHelloEvent.h"
#include "core/protocol/RPCResponse.h"
#include "core/protocol/ResyncStateResult.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using coding_test::fromJSON;
using coding_test::jsonText;

// The text stops before the closing brace, so it is not valid JSON by itself: a test appends "}"
// or further members followed by "}". Its members stand in the order the encoder writes them, with
// expiresAt last, which lets the tests reuse it as expected output as well as input.
constexpr const char* kDescriptor =
    R"({"mediaId":"m1","kind":"image","mimeType":"image/png","sizeBytes":12,"sha256":"ab12","transport":"inline_base64","expiresAt":"2024-05-01T10:00:00Z")";

// Raw text must match an enumerator exactly. Neither letter case nor surrounding space is
// normalized, and a text that matches nothing gives nullopt instead of a default value.
TEST(MediaRecordsTest, EnumerationsAreExact) {
    EXPECT_EQ(codec::enumFromRawText<MediaKind>("image"), MediaKind::image);
    EXPECT_EQ(codec::enumFromRawText<MediaKind>("Image"), std::nullopt);
    EXPECT_EQ(codec::enumFromRawText<MediaKind>("IMAGE"), std::nullopt);
    EXPECT_EQ(codec::enumFromRawText<MediaTransport>("binary_ws"), MediaTransport::binaryWebSocket);
    EXPECT_EQ(codec::enumFromRawText<MediaTransport>(" chunked_json"), std::nullopt);
    EXPECT_EQ(codec::rawText(MediaTransport::chunkedJSON), "chunked_json");
    EXPECT_EQ(codec::rawText(MediaTransport::inlineBase64), "inline_base64");
}

TEST(MediaRecordsTest, Descriptor) {
    // A null width counts as absent and the unknown member "extra" is skipped. Descriptors are
    // therefore tolerant of additions, unlike the RPC envelope, which refuses unknown keys.
    auto plain = fromJSON<MediaDescriptor>(std::string(kDescriptor) + R"(,"width":null,"extra":true})");
    ASSERT_TRUE(plain) << plain.error().describe();
    EXPECT_FALSE(plain->durationMs || plain->width || plain->height);
    // Encoding writes neither the null nor the unknown member back, so the output is the bare
    // descriptor.
    EXPECT_EQ(jsonText(*plain), std::string(kDescriptor) + "}");

    auto video =
        fromJSON<MediaDescriptor>(std::string(kDescriptor) + R"(,"durationMs":1500,"width":640,"height":480})");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->durationMs, 1500);
    // Output order belongs to the record, not to the input: the optional sizes were read after
    // expiresAt but are written before it. The expected text is therefore kDescriptor cut just
    // ahead of expiresAt, then the three sizes, then the expiry again.
    EXPECT_EQ(jsonText(*video),
              std::string(kDescriptor).substr(0, std::string(kDescriptor).find(R"(,"expiresAt")")) +
                  R"(,"durationMs":1500,"width":640,"height":480,"expiresAt":"2024-05-01T10:00:00Z"})");

    // An absent key and an unusable value are different faults. Leaving out expiresAt gives
    // KeyNotFound with the key's name, while the unknown kind "Image" below gives DataCorrupted.
    auto noExpiry = fromJSON<MediaDescriptor>(
        R"({"mediaId":"m1","kind":"image","mimeType":"a","sizeBytes":1,"sha256":"x","transport":"binary_ws"})");
    ASSERT_FALSE(noExpiry);
    EXPECT_EQ(noExpiry.error().kind, codec::DecodingError::Kind::KeyNotFound);
    EXPECT_EQ(noExpiry.error().key, "expiresAt");
    auto capitalKind = fromJSON<MediaDescriptor>(
        R"({"mediaId":"m1","kind":"Image","mimeType":"a","sizeBytes":1,"sha256":"x","transport":"binary_ws","expiresAt":"t"})");
    ASSERT_FALSE(capitalKind);
    EXPECT_EQ(capitalKind.error().kind, codec::DecodingError::Kind::DataCorrupted);
}

TEST(MediaRecordsTest, MethodResults) {
    // The first of the two closing braces ends the descriptor, the second the result around it.
    auto get = fromJSON<MediaGetResult>(std::string(R"({"media":)") + kDescriptor + "}}");
    ASSERT_TRUE(get) << get.error().describe();
    EXPECT_FALSE(get->dataBase64 || get->transferId || get->chunkSize);

    // The braces fill the fields by position, so reordering the struct's members breaks this line
    // even if the JSON stays the same.
    EXPECT_EQ(jsonText(MediaPutInitResult{"t1", MediaTransport::chunkedJSON, 65536, "e"}),
              R"({"transferId":"t1","transport":"chunked_json","chunkSize":65536,"expiresAt":"e"})");

    auto notCanceled = fromJSON<CancelRequestResult>(R"({"canceled":false})");
    ASSERT_TRUE(notCanceled);
    EXPECT_EQ(*notCanceled, CancelRequestResult{});

    // Encoding a default manifest supplies one that decodes, without spelling out its members
    // here. It is the only required member: page0 may be missing, but a result holding just page0
    // fails on "manifest".
    auto noPage = fromJSON<ResyncStateResult>(R"({"manifest":)" + jsonText(ConfigManifest{}) + "}");
    ASSERT_TRUE(noPage) << noPage.error().describe();
    EXPECT_FALSE(noPage->page0);
    auto noManifest = fromJSON<ResyncStateResult>(R"({"page0":{"id":"p","buttons":[]}})");
    ASSERT_FALSE(noManifest);
    EXPECT_EQ(noManifest.error().key, "manifest");
}

TEST(ProtocolHelloTest, Coding) {
    // The last two empty braces are authModes and capabilityProfiles. Empty lists are still
    // written as [], because the decoder requires the keys, as the removal further down shows.
    ProtocolHelloEvent hello{"1.0", true, false,
                             ProtocolHelloFeatures{1000000,
                                                   32,
                                                   262144,
                                                   10485760,
                                                   {MediaTransport::inlineBase64, MediaTransport::chunkedJSON},
                                                   {"image/png"},
                                                   "local_host",
                                                   {},
                                                   {}}};
    const char* expected =
        R"({"protocolVersion":"1.0","rpcEnabled":true,"legacyEnabled":false,"features":{"maxMessageBytes":1000000,)"
        R"("maxInFlightRequests":32,"maxInlineMediaBytes":262144,"maxMediaBytes":10485760,)"
        R"("supportedMediaTransports":["inline_base64","chunked_json"],"supportedMimeTypes":["image/png"],)"
        R"("deploymentProfile":"local_host","authModes":[],"capabilityProfiles":[]}})";
    EXPECT_EQ(jsonText(hello), expected);
    auto decoded = fromJSON<ProtocolHelloEvent>(expected);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, hello);

    std::string withoutProfiles = expected;
    // The 24 characters are the whole of ,"capabilityProfiles":[] including its leading comma: 1 +
    // 20 + 1 + 2. Taking the comma along keeps the remaining text valid JSON, so the failure comes
    // from the missing key and not from the parser.
    withoutProfiles.replace(withoutProfiles.find(R"(,"capabilityProfiles":[])"), 24, "");
    auto missing = fromJSON<ProtocolHelloEvent>(withoutProfiles);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().key, "capabilityProfiles");
    // For a missing key the path names the object that should hold it; the key itself is reported
    // separately.
    EXPECT_EQ(missing.error().pathText(), "features");

    // One unknown transport makes the whole hello fail; the list is not filtered down to the known
    // entries. The 12 is the length of chunked_json.
    std::string unknownTransport = expected;
    unknownTransport.replace(unknownTransport.find("chunked_json"), 12, "carrier_pigeon");
    EXPECT_FALSE(fromJSON<ProtocolHelloEvent>(unknownTransport));
}

TEST(ProtocolHelloTest, MediaEvents) {
    auto ready = fromJSON<MediaReadyEvent>(std::string(R"({"context":null,"media":)") + kDescriptor + "}}");
    ASSERT_TRUE(ready) << ready.error().describe();
    EXPECT_FALSE(ready->context);
    // An absent context is left out of the text, not written as null. Searching the whole text
    // works because the descriptor does not contain that word.
    EXPECT_EQ(jsonText(*ready).find("context"), std::string::npos);
    EXPECT_EQ(jsonText(MediaTransferExpiredEvent{"t1", "timeout"}), R"({"transferId":"t1","reason":"timeout"})");
}

TEST(EditMessagesTest, ApplyEditsParams) {
    // A null session equals no session, and the key is dropped on encoding. The operations list is
    // different: it may be empty but must be present, as the last case checks.
    auto noSession = fromJSON<ApplyEditsParams>(R"({"editId":"e1","editSessionId":null,"operations":[]})");
    ASSERT_TRUE(noSession);
    EXPECT_EQ(*noSession, ApplyEditsParams{"e1"});
    EXPECT_EQ(jsonText(*noSession), R"({"editId":"e1","operations":[]})");
    EXPECT_EQ(
        jsonText(ApplyEditsParams{"e1", "s1", {EditOperation::delete_(EditTarget{EditItemKind::page, "p2"})}}),
        R"({"editId":"e1","editSessionId":"s1","operations":[{"op":"delete","target":{"kind":"page","id":"p2"}}]})");
    auto missing = fromJSON<ApplyEditsParams>(R"({"editId":"e1"})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().key, "operations");
}

TEST(EditMessagesTest, Results) {
    ApplyEditsResult unchanged{false, {}, ConfigManifest{}};
    std::string text = jsonText(unchanged);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // check. It leaves the manifest's own members out of the expectation.
    EXPECT_EQ(text.rfind(R"({"changed":false,"pages":[],"manifest":{)", 0), 0u) << text;
    EXPECT_EQ(jsonText(EditPickerDataResult{}), R"({"dockApps":[],"browserTabs":[]})");
    EXPECT_EQ(ApplyEditsRequest::method, "client.apply_edits");
    EXPECT_EQ(EditPickerDataRequest::method, "client.edit_picker_data");
}

TEST(EditMessagesTest, RejectionTravelsAsRPCErrorAndComesBack) {
    // The rejection makes the full trip: rpcError turns it into an RPC error, the reply is written
    // as text, parsed and decoded, and editRejection rebuilds it. The domainCode in the error's
    // data carries which rejection it was, and details carries the button id.
    EditRejection missing{EditRejection::Code::targetMissing, "That button no longer exists. Nothing was changed.",
                          "b1"};
    RPCResponse reply = RPCResponse::withError("r1", rpcError(missing));
    EXPECT_EQ(
        coding_test::jsonText(reply),
        R"({"jsonrpc":"2.0","id":"r1","error":{"code":-32030,"message":"That button no longer exists. Nothing was changed.",)"
        R"("data":{"domainCode":"target_missing","details":"b1"}}})");
    auto received = RPCResponse::decode(*parseJSON(coding_test::jsonText(reply)));
    ASSERT_TRUE(received && received->error);
    EXPECT_EQ(editRejection(*received->error), missing);

    // Empty details do not survive the trip: they are left out of data and come back as nullopt,
    // so the result differs from the rejection that went in.
    EditRejection failed{EditRejection::Code::checkFailed, "m", std::string()};
    RPCError noDetails = rpcError(failed);
    EXPECT_EQ(coding_test::jsonText(encode(noDetails)),
              R"({"code":-32030,"message":"m","data":{"domainCode":"check_failed"}})");
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(editRejection(noDetails), (EditRejection{EditRejection::Code::checkFailed, "m", std::nullopt}));

    // The domainCode decides whether an error is a rejection. A foreign one or none at all gives
    // no rejection, even under -32030, while a known one is accepted under -32600 below. Its
    // letter case must match too.
    EXPECT_FALSE(editRejection(RPCError::make(-32602, "Invalid params", JSONObject{{"domainCode", "invalid_params"}})));
    EXPECT_FALSE(editRejection(RPCError::make(-32030, "m")));
    EXPECT_EQ(EditRejection::fromRPCError(-32030, "check_failed", "m", ""),
              (EditRejection{EditRejection::Code::checkFailed, "m", std::nullopt}));
    EXPECT_EQ(EditRejection::fromRPCError(-32600, "save_failed", "m", std::nullopt),
              (EditRejection{EditRejection::Code::saveFailed, "m", std::nullopt}));
    EXPECT_FALSE(EditRejection::fromRPCError(-32030, "CHECK_FAILED", "m", std::nullopt));
    EXPECT_FALSE(EditRejection::fromRPCError(-32030, "invalid_params", "m", std::nullopt));
    EXPECT_FALSE(EditRejection::fromRPCError(-32030, std::nullopt, "m", "b1"));
}

}  // namespace
}  // namespace corvane
