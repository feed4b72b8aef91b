// Media transfers end to end: uploads shared by all phones, the answers and events they see.

#include "host/server/MediaTransfers.h"
#include "tests/host/server/PhoneLinkFixture.h"

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

// Runs media uploads through a started server: an upload is opened with its kind, type, size and
// hash, filled with base64 chunks, completed into an item and fetched back by the item's id. Each
// test pairs two phones, because the limit on open uploads, the sending of chunks and cancelling
// reach across phones, while the ready event goes only to the phone that opened and completed the
// upload. Expiry is driven by the simulated clock and heard by both.
class PhoneLinkMediaTest : public PhoneLinkFixture {
protected:
    void SetUp() override { startServer(); }
    // The id that request returns selects the answer to wait for. Results and errors both come
    // back here, so callers unwrap with resultOf or errorOf.
    JSONValue ask(TestPhone& phone, std::string_view method, JSONObject params) {
        return phone.response(phone.request(method, std::move(params)));
    }
    std::string startUpload(TestPhone& phone, const QByteArray& bytes) {
        const JSONObject started = resultOf(ask(phone, "client.media_put_init",
                                                JSONObject{{"kind", "image"},
                                                           {"mimeType", "image/png"},
                                                           {"sizeBytes", static_cast<std::int64_t>(bytes.size())},
                                                           {"sha256", MediaTransfers::sha256Hex(bytes)}}));
        // A transferId that is not a string turns into an empty id, which is what the test of the
        // freed place looks for.
        return std::string(started.find("transferId")->stringValue().value_or(""));
    }
};

TEST_F(PhoneLinkMediaTest, AnUploadBecomesAStoredItemThatIsFetchedBackInline) {
    auto phone = pairedPhone();
    auto other = pairedPhone();
    // 262144 bytes are four times the chunkSize of 65536 announced below, yet they go as one chunk
    // with index 0, which is accepted and moves nextIndex to 1.
    const QByteArray bytes(262'144, 'p');
    const JSONObject started = resultOf(ask(*phone, "client.media_put_init",
                                            JSONObject{{"kind", "image"},
                                                       {"mimeType", "image/png"},
                                                       {"sizeBytes", 262'144},
                                                       {"sha256", MediaTransfers::sha256Hex(bytes)}}));
    EXPECT_EQ(*started.find("transport"), JSONValue("inline_base64"));
    EXPECT_EQ(*started.find("chunkSize"), JSONValue(65536));
    const std::string id(started.find("transferId")->stringValue().value());

    // Any phone with a session may send an upload's chunks.
    EXPECT_EQ(
        resultOf(ask(*other, "client.media_put_chunk",
                     JSONObject{{"transferId", id}, {"index", 0}, {"dataBase64", bytes.toBase64().toStdString()}})),
        (JSONObject{{"accepted", true}, {"nextIndex", 1}}));
    const JSONObject completed = resultOf(ask(*phone, "client.media_put_complete", JSONObject{{"transferId", id}}));
    // Refers into completed, which therefore has to stay alive as long as the descriptor is used.
    const JSONValue& descriptor = *completed.find("media");
    EXPECT_EQ(phone->notification("event.media_ready"), (JSONObject{{"media", descriptor}}));
    EXPECT_FALSE(other->hasNotification("event.media_ready"));

    const std::string mediaId(descriptor.find("mediaId")->stringValue().value());
    const JSONObject fetched = resultOf(ask(*other, "client.media_get", JSONObject{{"mediaId", mediaId}}));
    EXPECT_EQ(*fetched.find("dataBase64"), JSONValue(bytes.toBase64().toStdString()));
    // Without a preferred transport the bytes came in the answer itself; asking for chunked_json
    // opens a download transfer instead and answers its id.
    const JSONObject chunked = resultOf(
        ask(*other, "client.media_get", JSONObject{{"mediaId", mediaId}, {"preferredTransport", "chunked_json"}}));
    EXPECT_TRUE(chunked.find("transferId")->stringValue()->starts_with("xfer_download_"));
}

TEST_F(PhoneLinkMediaTest, FourOpenUploadsOfAnyPhonesHoldOffAFifthUntilOneIsCancelled) {
    auto phone = pairedPhone();
    auto other = pairedPhone();
    std::vector<std::string> open;
    // One phone takes all four places, so the refusal of the other phone shows that the limit
    // counts uploads of the whole host and not of each phone.
    for (int n = 0; n < 4; ++n) open.push_back(startUpload(*phone, "data"));
    const JSONObject refused =
        errorOf(ask(*other, "client.media_put_init",
                    JSONObject{{"kind", "audio"}, {"mimeType", "audio/aac"}, {"sizeBytes", 3}, {"sha256", "AB"}}));
    EXPECT_EQ(refused, (JSONObject{{"code", -32003},
                                   {"message", "Too many concurrent media transfers"},
                                   {"data", JSONObject{{"domainCode", "rate_limited"}}}}));
    // The upload belongs to the first phone, but the second may cancel it by its id.
    EXPECT_EQ(resultOf(ask(*other, "client.media_cancel_transfer", JSONObject{{"transferId", open[0]}})),
              (JSONObject{{"canceled", true}}));
    // Cancelling an upload that is already gone is a result with canceled false, not an error.
    EXPECT_EQ(resultOf(ask(*other, "client.media_cancel_transfer", JSONObject{{"transferId", open[0]}})),
              (JSONObject{{"canceled", false}}));
    EXPECT_FALSE(startUpload(*other, "data").empty());
}

TEST_F(PhoneLinkMediaTest, AnAbandonedUploadExpiresAndEveryConnectionHearsOfIt) {
    auto phone = pairedPhone();
    auto other = pairedPhone();
    const std::string id = startUpload(*phone, "data");
    // The sweep at 300 s finds the upload not yet past its time; the one at 600 s, which
    // also ends both idle sessions first, drops it and tells the phones all the same.
    clock.advance(600s);
    const JSONObject expired{{"transferId", id}, {"reason", "expired"}};
    EXPECT_EQ(phone->notification("event.media_transfer_expired"), expired);
    EXPECT_EQ(other->notification("event.media_transfer_expired"), expired);
    // Read from the server itself, since both sessions have ended and the phones can no longer
    // ask.
    EXPECT_EQ(server->mediaTransfers().openTransferCount(), 0u);
}

}  // namespace
}  // namespace corvane::host_test
