/*
 * Takes media in from phones and hands it out again, all from memory. An upload passes through
 * putInit, which fixes its declared size, hash and transport, then putChunk in index order, then
 * putComplete, which joins and checks the chunks and moves them to the store that get reads.
 * Expiry is judged on the monotonic clock, while the times told to a phone are wall-clock times.
 * Uploads and stored items count against one byte budget, but only stored items are evicted to
 * keep it.
 */
#include "core/codec/Coding.h"
#include "core/protocol/MediaGetResult.h"
#include "core/protocol/MediaPutChunkResult.h"
#include "core/protocol/MediaPutInitResult.h"

#include "host/server/MediaTransfers.h"

#include "host/server/EncodedObject.h"

#include "host/server/MediaLimits.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QUuid>

#include <algorithm>
#include <numeric>

namespace corvane {

namespace {

using MediaLimits::maxInlineMediaBytes;

bool isSupported(MediaTransport transport) {
    return std::ranges::find(MediaLimits::supportedMediaTransports, transport) !=
           MediaLimits::supportedMediaTransports.end();
}

std::string newId(std::string_view prefix) {
    return std::string(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

MediaTransfers::Failure transferNotFound(const std::string& transferId) {
    return {-32020, "Transfer not found", "resource_not_found", transferId};
}

MediaTransfers::Failure unsupportedTransport() {
    return {-32602, "Unsupported media transport", "unsupported_media_transport"};
}

}  // namespace

MediaTransfers::MediaTransfers(Clock& clock, std::int64_t storeBudget) : clock_(clock), storeBudget_(storeBudget) {}

// A preference is binding: inline asked for too large a size gives none, not chunked. Without a
// preference the size decides, so 262,144 bytes go inline and 262,145 go chunked.
std::optional<MediaTransport> MediaTransfers::resolveMediaTransport(std::optional<MediaTransport> preferred,
                                                                    std::int64_t sizeBytes) {
    const bool inlineFits = sizeBytes <= maxInlineMediaBytes && isSupported(MediaTransport::inlineBase64);
    if (!preferred) {
        if (inlineFits) return MediaTransport::inlineBase64;
        if (isSupported(MediaTransport::chunkedJSON)) return MediaTransport::chunkedJSON;
        return std::nullopt;
    }
    if (*preferred == MediaTransport::inlineBase64) {
        return inlineFits ? std::optional(MediaTransport::inlineBase64) : std::nullopt;
    }
    return isSupported(*preferred) ? preferred : std::nullopt;
}

// The digits come out in lower case, which is why putInit lowers the declared hash that
// putComplete compares with this.
std::string MediaTransfers::sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

MediaTransfers::Reply MediaTransfers::putInit(const ClientMessage::MediaPutInit& request) {
    if (std::ranges::find(MediaLimits::allowedMimeTypes, request.mimeType) == MediaLimits::allowedMimeTypes.end()) {
        return std::unexpected(Failure{-32602, "Unsupported MIME type", "unsupported_mime_type", request.mimeType});
    }
    // Both bounds are accepted sizes; an empty upload is refused.
    if (request.sizeBytes < 1 || request.sizeBytes > MediaLimits::maxMediaBytes) {
        return std::unexpected(Failure{-32602, "Invalid media size", "invalid_media_size"});
    }
    const auto transport = resolveMediaTransport(request.preferredTransport, request.sizeBytes);
    if (!transport) return std::unexpected(unsupportedTransport());
    // An expired upload still takes up a place here until one of the other calls removes it.
    if (std::ssize(transfers_) >= MediaLimits::maxConcurrentMediaTransfers) {
        return std::unexpected(Failure{-32003, "Too many concurrent media transfers", "rate_limited"});
    }
    MediaTransferState state{
        .transferId = newId("xfer_"),
        .kind = request.kind,
        .mimeType = request.mimeType,
        .sizeBytes = request.sizeBytes,
        .sha256 = QString::fromStdString(request.sha256).toLower().toStdString(),
        .transport = *transport,
        .expiresAt = clock_.monotonicNow() + MediaLimits::mediaTransferTTL,
        .nextIndex = 0,
        .receivedBytes = 0,
        .chunks = {},
    };
    // Built while `state` still holds its id, because the next statement moves it into
    // `transfers_`.
    const MediaPutInitResult reply{state.transferId, *transport, MediaLimits::mediaChunkSize,
                                   wallTimeIn(MediaLimits::mediaTransferTTL)};
    transfers_.emplace(state.transferId, std::move(state));
    return encodeObject(reply);
}

MediaTransfers::Reply MediaTransfers::putChunk(const ClientMessage::MediaPutChunk& request) {
    const auto found = transfers_.find(request.transferId);
    if (found == transfers_.end()) return std::unexpected(transferNotFound(request.transferId));
    MediaTransferState& state = found->second;
    if (hasExpired(state.expiresAt)) {
        // The upload goes with the first late chunk, so a further chunk for it hears "Transfer not
        // found" instead of "Transfer expired".
        transfers_.erase(found);
        return std::unexpected(Failure{-32004, "Transfer expired", "timeout"});
    }
    // Chunks must arrive in order and once each: after chunks 0 and 1, a resent 1 is answered
    // "expected=2, received=1". The refusal leaves the upload as it was, so the phone can go on
    // with the expected index.
    if (request.index != state.nextIndex) {
        return std::unexpected(
            Failure{-32021, "Invalid chunk index", "invalid_chunk_index",
                    "expected=" + std::to_string(state.nextIndex) + ", received=" + std::to_string(request.index)});
    }
    // Without the abort option Qt skips invalid characters and returns the rest, and the damage
    // would show only in putComplete. A payload refused here does not advance the index, so the
    // same chunk can be sent again.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(request.dataBase64),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::unexpected(Failure{-32602, "Invalid base64 payload", "invalid_params"});
    // Going over the declared size ends the upload. With 100,000 bytes declared and 65,536
    // received, a chunk of 34,464 still fits and one of 34,465 does not.
    if (state.receivedBytes + decoded.decoded.size() > state.sizeBytes) {
        transfers_.erase(found);
        return std::unexpected(Failure{-32602, "Transfer exceeds declared size", "invalid_media_size"});
    }
    state.receivedBytes += decoded.decoded.size();
    state.chunks.push_back(std::move(decoded.decoded));
    state.nextIndex = request.index + 1;
    // Uploads in progress count against the budget too, so a chunk can push out the oldest stored
    // items.
    enforceStoreBudget();
    return encodeObject(MediaPutChunkResult{true, state.nextIndex});
}

std::expected<MediaDescriptor, MediaTransfers::Failure> MediaTransfers::putComplete(
    const ClientMessage::MediaPutComplete& request) {
    const auto found = transfers_.find(request.transferId);
    if (found == transfers_.end()) return std::unexpected(transferNotFound(request.transferId));
    // Taken out before the checks, so a completion that fails them also ends the upload and the
    // phone has to start again with putInit.
    MediaTransferState state = std::move(found->second);
    transfers_.erase(found);
    QByteArray data;
    data.reserve(state.receivedBytes);
    for (const QByteArray& chunk : state.chunks) data.append(chunk);
    // Only an upload that fell short can fail here, since putChunk ends one that runs over.
    if (data.size() != state.sizeBytes) {
        return std::unexpected(Failure{-32602, "Transfer size mismatch", "invalid_media_size"});
    }
    if (sha256Hex(data) != state.sha256) return std::unexpected(Failure{-32602, "SHA256 mismatch", "sha256_mismatch"});
    MediaDescriptor descriptor{
        .mediaId = newId("med_"),
        .kind = state.kind,
        .mimeType = state.mimeType,
        .sizeBytes = data.size(),
        .sha256 = state.sha256,
        .transport = state.transport,
        .durationMs = std::nullopt,
        .width = std::nullopt,
        .height = std::nullopt,
        .expiresAt = wallTimeIn(MediaLimits::mediaRetentionTTL),
    };
    // The descriptor has already read the size, so `data` can be moved. The store keeps its own
    // monotonic expiry, which a change of the system time does not shift, and the sequence number
    // gives the order of eviction.
    store_.emplace(descriptor.mediaId,
                   StoredMediaState{descriptor, std::move(data), clock_.monotonicNow() + MediaLimits::mediaRetentionTTL,
                                    nextSequence_++});
    // The new item has the highest sequence, so older items are evicted before it.
    enforceStoreBudget();
    return descriptor;
}

MediaTransfers::Reply MediaTransfers::get(const ClientMessage::MediaGet& request) {
    const auto found = store_.find(request.mediaId);
    if (found == store_.end() || hasExpired(found->second.expiresAt)) {
        // Expired items are dropped when asked for, without waiting for a cleanup, and the phone
        // gets the same answer as for an unknown id.
        if (found != store_.end()) store_.erase(found);
        return std::unexpected(Failure{-32020, "Media not found", "resource_not_found", request.mediaId});
    }
    const StoredMediaState& item = found->second;
    // Unlike in putInit, a preference that cannot be met is no error: inline asked for an item of
    // 300,000 bytes falls back to the transport of its upload, which was chunked.
    const auto transport =
        resolveMediaTransport(request.preferredTransport, item.data.size()).value_or(item.descriptor.transport);
    switch (transport) {
        case MediaTransport::inlineBase64:
            if (item.data.size() > maxInlineMediaBytes) {
                return std::unexpected(Failure{-32602, "Inline media size exceeded", "unsupported_media_transport"});
            }
            return encodeObject(
                MediaGetResult{item.descriptor, item.data.toBase64().toStdString(), std::nullopt, std::nullopt});
        case MediaTransport::chunkedJSON:
            return encodeObject(
                MediaGetResult{item.descriptor, std::nullopt, newId("xfer_download_"), MediaLimits::mediaChunkSize});
        // Not among the supported transports, so neither the preference nor an upload's transport
        // can lead here; the case keeps the switch complete.
        case MediaTransport::binaryWebSocket: break;
    }
    return std::unexpected(unsupportedTransport());
}

// Ends uploads only, never stored media; false means that no upload has this id.
bool MediaTransfers::cancel(const std::string& transferId) { return transfers_.erase(transferId) > 0; }

// Returns the ids of the dropped uploads only; stored items that expired are removed without being
// reported. An entry whose expiry equals the current time is kept.
std::vector<std::string> MediaTransfers::cleanupExpiredMediaState() {
    const auto now = clock_.monotonicNow();
    std::vector<std::string> expired;
    std::erase_if(transfers_, [&](const auto& entry) {
        if (!(entry.second.expiresAt < now)) return false;
        expired.push_back(entry.first);
        return true;
    });
    std::erase_if(store_, [&](const auto& entry) { return entry.second.expiresAt < now; });
    return expired;
}

std::string MediaTransfers::wallTimeIn(std::chrono::seconds span) const {
    // Rounded down to whole seconds, so the announced time is not later than the exact one: 300 s
    // from 12:00:00.900 reads 12:05:00.
    const auto at = std::chrono::floor<std::chrono::seconds>(clock_.wallNow() + span);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// Counts an upload by the decoded bytes received so far, not by its declared size.
std::int64_t MediaTransfers::heldBytes() const {
    std::int64_t held = 0;
    for (const auto& [id, transfer] : transfers_) held += transfer.receivedBytes;
    for (const auto& [id, item] : store_) held += item.data.size();
    return held;
}

// Evicts in the order of storing, however recently an item was read. With a budget of 100, uploads
// of 30 and items of 50 and 40, the total of 120 falls to 70 once the older item goes. When
// uploads alone exceed the budget, the loop ends with an empty store.
void MediaTransfers::enforceStoreBudget() {
    auto held = heldBytes();
    while (held > storeBudget_ && !store_.empty()) {
        const auto oldest = std::ranges::min_element(
            store_, [](const auto& left, const auto& right) { return left.second.sequence < right.second.sequence; });
        held -= oldest->second.data.size();
        store_.erase(oldest);
    }
}

}  // namespace corvane
