/*
 * Covers the store that receives media from phones in pieces and serves it again. putInit opens an
 * upload and declares its type, size and digest; putChunk adds base64 pieces in order; putComplete
 * checks the bytes against the declaration and turns the upload into an item, which get returns
 * inline or as a chunked transfer. Open uploads and stored items expire on different deadlines,
 * both reached here by advancing a simulated clock.
 */
#include "host/server/MediaTransfers.h"

#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;
using Failure = MediaTransfers::Failure;

class MediaTransfersTest : public ::testing::Test {
protected:
    // Starts an upload of the bytes and sends them in one chunk; returns its id.
    std::string upload(MediaTransfers& media, const QByteArray& bytes) {
        // Size and digest are taken from the bytes themselves, so a later putComplete accepts the
        // upload. It is left open, and the caller decides whether to complete it.
        const auto started = media.putInit(
            {MediaKind::image, "image/png", bytes.size(), MediaTransfers::sha256Hex(bytes), std::nullopt});
        // EXPECT and not ASSERT, since ASSERT leaves the function with a plain return and this one
        // has to return a value.
        EXPECT_TRUE(started);
        const std::string id(started->find("transferId")->stringValue().value_or(""));
        EXPECT_TRUE(media.putChunk({id, 0, bytes.toBase64().toStdString()}));
        return id;
    }
    // Its digest has the right length but matches no data used here, so it suits uploads that are
    // refused, left open or dropped, not ones to be completed.
    static ClientMessage::MediaPutInit init(std::int64_t size, std::optional<MediaTransport> preferred = {},
                                            std::string mime = "image/png") {
        return {MediaKind::image, std::move(mime), size, std::string(64, 'a'), preferred};
    }
    // Gives nullopt for a success, so that a comparison with an expected failure fails cleanly
    // instead of reading an error that is not there.
    static std::optional<Failure> failureOf(const MediaTransfers::Reply& reply) {
        return reply ? std::nullopt : std::optional(reply.error());
    }

    SimulatedClock clock;
    MediaTransfers media{clock};
};

TEST_F(MediaTransfersTest, TheTransportFollowsThePreferenceAndTheInlineLimit) {
    using T = MediaTransport;
    struct Case {
        std::optional<T> preferred;
        std::int64_t size;
        std::optional<T> expected;
    };
    // 262'144 bytes, or 256 KiB, is the largest size sent inline. One byte more makes the default
    // chunked, and an explicit wish for inline is then refused, not changed. Chunked may be asked
    // for at any size tried here, while binary is refused even for one byte.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, 262'144, T::inlineBase64},
             {std::nullopt, 262'145, T::chunkedJSON},
             {T::inlineBase64, 262'144, T::inlineBase64},
             {T::inlineBase64, 262'145, std::nullopt},
             {T::chunkedJSON, 1, T::chunkedJSON},
             {T::binaryWebSocket, 1, std::nullopt},
         }) {
        EXPECT_EQ(MediaTransfers::resolveMediaTransport(c.preferred, c.size), c.expected) << c.size;
    }
}

TEST_F(MediaTransfersTest, AnUploadIsRefusedForItsTypeSizeTransportOrAFifthOneOpen) {
    // The type is compared with case, so "image/PNG" is refused although "image/png" is accepted.
    EXPECT_EQ(failureOf(media.putInit(init(10, std::nullopt, "image/PNG"))),
              (Failure{-32602, "Unsupported MIME type", "unsupported_mime_type", "image/PNG"}));
    // Zero, and one byte over the limit of 26'214'400, which is 25 MiB; that limit itself is
    // accepted below.
    for (const std::int64_t size : {std::int64_t{0}, std::int64_t{26'214'401}}) {
        EXPECT_EQ(failureOf(media.putInit(init(size))), (Failure{-32602, "Invalid media size", "invalid_media_size"}));
    }
    EXPECT_EQ(failureOf(media.putInit(init(262'145, MediaTransport::inlineBase64))),
              (Failure{-32602, "Unsupported media transport", "unsupported_media_transport"}));
    EXPECT_EQ(failureOf(media.putInit(init(10, MediaTransport::binaryWebSocket))),
              (Failure{-32602, "Unsupported media transport", "unsupported_media_transport"}));
    // All four succeed, which also shows that the refused uploads above took up no place.
    for (int open = 0; open < 4; ++open) EXPECT_TRUE(media.putInit(init(26'214'400)));
    EXPECT_EQ(failureOf(media.putInit(init(1))),
              (Failure{-32003, "Too many concurrent media transfers", "rate_limited"}));
    EXPECT_EQ(media.openTransferCount(), 4u);
}

TEST_F(MediaTransfersTest, ChunkFaultsKeepOrDropTheUploadAsTheyShould) {
    const auto started = media.putInit(init(4));
    const std::string id(started->find("transferId")->stringValue().value());
    EXPECT_TRUE(id.starts_with("xfer_"));
    EXPECT_EQ(failureOf(media.putChunk({"xfer_other", 0, "AA=="})),
              (Failure{-32020, "Transfer not found", "resource_not_found", "xfer_other"}));
    // "AAA=" decodes to two bytes, so two of the four declared are in and the next index is 1.
    EXPECT_TRUE(media.putChunk({id, 0, "AAA="}));
    EXPECT_EQ(failureOf(media.putChunk({id, 0, "AA=="})),
              (Failure{-32021, "Invalid chunk index", "invalid_chunk_index", "expected=1, received=0"}));
    // Decoding is strict: a space inside, a newline at the end and characters outside the alphabet
    // are each refused. These attempts do not move the index on, so 1 is still expected
    // afterwards.
    for (const std::string bad : {"A A=", "AA==\n", "!!!!"}) {
        EXPECT_EQ(failureOf(media.putChunk({id, 1, bad})),
                  (Failure{-32602, "Invalid base64 payload", "invalid_params"}))
            << bad;
    }
    EXPECT_EQ(media.openTransferCount(), 1u);
    // "AAAA" is three bytes, and 2 + 3 = 5 exceeds the declared 4. Unlike the faults above, this
    // one drops the upload.
    EXPECT_EQ(failureOf(media.putChunk({id, 1, "AAAA"})),
              (Failure{-32602, "Transfer exceeds declared size", "invalid_media_size"}));
    EXPECT_EQ(media.openTransferCount(), 0u);

    const auto late = media.putInit(init(4));
    // One second past the 300 s that an upload may stay open. The late chunk itself removes the
    // upload, with no sweep needed.
    clock.advance(301s);
    EXPECT_EQ(failureOf(media.putChunk({std::string(late->find("transferId")->stringValue().value()), 0, "AA=="})),
              (Failure{-32004, "Transfer expired", "timeout"}));
    EXPECT_EQ(media.openTransferCount(), 0u);
}

TEST_F(MediaTransfersTest, CompletionChecksSizeAndDigestAnyCaseAndStoresTheItemForADay) {
    const QByteArray bytes("picture");
    // Runs a whole upload that declares the size of `bytes` and the given digest but sends `sent`,
    // so each of the two checks can be made to fail separately.
    const auto complete = [&](std::string digest, const QByteArray& sent) {
        const auto started = media.putInit({MediaKind::image, "image/png", bytes.size(), std::move(digest), {}});
        const std::string id(started->find("transferId")->stringValue().value());
        media.putChunk({id, 0, sent.toBase64().toStdString()});
        return media.putComplete({id});
    };
    // The digest is the right one here; what is wrong is that three bytes came instead of seven.
    EXPECT_EQ(complete(MediaTransfers::sha256Hex(bytes), "pic").error(),
              (Failure{-32602, "Transfer size mismatch", "invalid_media_size"}));
    EXPECT_EQ(complete(std::string(64, '0'), bytes).error(), (Failure{-32602, "SHA256 mismatch", "sha256_mismatch"}));
    // A failed completion ends the upload too, so a phone has to begin again with putInit.
    EXPECT_EQ(media.openTransferCount(), 0u);

    // An upper-case digest is accepted, and the item reports it in the form that sha256Hex gives.
    const auto stored =
        complete(QString::fromStdString(MediaTransfers::sha256Hex(bytes)).toUpper().toStdString(), bytes);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->mediaId.starts_with("med_"));
    EXPECT_EQ(stored->sha256, MediaTransfers::sha256Hex(bytes));
    EXPECT_EQ(stored->sizeBytes, 7);
    // Twenty characters is the length of a UTC time in whole seconds, such as
    // 2000-01-01T00:00:00Z.
    EXPECT_EQ(stored->expiresAt.size(), 20u);
    EXPECT_TRUE(stored->expiresAt.ends_with("Z"));

    const auto inlined = media.get({stored->mediaId, std::nullopt});
    EXPECT_EQ(*inlined->find("dataBase64"), JSONValue(bytes.toBase64().toStdString()));
    // A small item can be asked for in chunks as well, and each request opens a download with an
    // id of its own.
    const auto chunked = media.get({stored->mediaId, MediaTransport::chunkedJSON});
    const auto again = media.get({stored->mediaId, MediaTransport::chunkedJSON});
    EXPECT_TRUE(chunked->find("transferId")->stringValue()->starts_with("xfer_download_"));
    EXPECT_NE(*chunked->find("transferId"), *again->find("transferId"));
    EXPECT_EQ(*chunked->find("chunkSize"), JSONValue(65536));
    EXPECT_EQ(*media.get({stored->mediaId, MediaTransport::binaryWebSocket})->find("dataBase64"),
              JSONValue(bytes.toBase64().toStdString()))
        << "binary_ws falls back to the item's own transport";

    // One second more than a day, counted from completion, as no time has passed since.
    clock.advance(86'401s);
    EXPECT_EQ(failureOf(media.get({stored->mediaId, std::nullopt})),
              (Failure{-32020, "Media not found", "resource_not_found", stored->mediaId}));
    EXPECT_FALSE(media.holdsMedia(stored->mediaId));
}

TEST_F(MediaTransfersTest, ALargeItemAskedForInlineComesInItsChunkedTransport) {
    // One byte above the inline limit. The upload still goes in a single chunk, so it is the
    // item's size that decides its transport.
    const QByteArray bytes(262'145, 'x');
    const auto stored = media.putComplete({upload(media, bytes)});
    EXPECT_EQ(stored->transport, MediaTransport::chunkedJSON);
    // A wish for inline is not refused here as it is in putInit; get answers with the item's own
    // transport instead.
    const auto reply = media.get({stored->mediaId, MediaTransport::inlineBase64});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->find("dataBase64"), nullptr);
    EXPECT_NE(reply->find("transferId"), nullptr);
}

TEST_F(MediaTransfersTest, TheSweepDropsExpiredUploadsAndItems) {
    const std::string kept = upload(media, "abc");
    const auto stored = media.putComplete({kept});
    const std::string open = upload(media, "def");
    clock.advance(300s);
    EXPECT_TRUE(media.cleanupExpiredMediaState().empty()) << "expiry is after, not at, the deadline";
    clock.advance(1s);
    // The sweep returns the ids of the uploads it dropped. The completed one is an item by now and
    // lives by the longer deadline.
    EXPECT_EQ(media.cleanupExpiredMediaState(), std::vector<std::string>{open});
    EXPECT_TRUE(media.holdsMedia(stored->mediaId));
    // 86'701 s in all since the item was stored, which is past its day.
    clock.advance(86'400s);
    media.cleanupExpiredMediaState();
    EXPECT_EQ(media.storedItemCount(), 0u);
    EXPECT_FALSE(media.cancel(open));
}

TEST_F(MediaTransfersTest, PastItsBudgetTheStoreDropsTheOldestItemsFirst) {
    // The second argument is the budget in bytes, 10 here. Two items of four bytes fit; the third
    // upload would make 12, so the oldest item goes while that upload is still open, which shows
    // that open uploads count as well.
    MediaTransfers bounded{clock, 10};
    const auto first = bounded.putComplete({upload(bounded, "aaaa")});
    const auto second = bounded.putComplete({upload(bounded, "bbbb")});
    const std::string open = upload(bounded, "cccc");
    EXPECT_FALSE(bounded.holdsMedia(first->mediaId));
    EXPECT_TRUE(bounded.holdsMedia(second->mediaId));
    // Completing turns the four bytes already counted into an item. They are not counted twice, so
    // the total stays at 8 and the second item remains.
    const auto third = bounded.putComplete({open});
    EXPECT_TRUE(bounded.holdsMedia(second->mediaId));
    EXPECT_TRUE(bounded.holdsMedia(third->mediaId));
}

}  // namespace
}  // namespace corvane::host_test
