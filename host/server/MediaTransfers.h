#pragma once

#include "core/codec/JSONValue.h"
#include "core/protocol/ClientMessage.h"
#include "core/protocol/MediaDescriptor.h"
#include "core/protocol/MediaTransport.h"
#include "host/platform/time/Clock.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The media phones upload and fetch back, held in memory: the open uploads (at most four, all
// phones together, each alive 300 s from its start) and the stored items (each kept one day
// from its completion). Uploads belong to no connection. Stored items and open uploads hold
// at most `storeBudget` bytes together; past that the oldest stored items are dropped first.
// Main thread only.
class MediaTransfers {
public:
    // A refused request, as its JSON-RPC error.
    struct Failure {
        std::int64_t code = 0;
        std::string message;
        std::string domainCode;
        std::string details{};
        bool operator==(const Failure&) const = default;
    };
    using Reply = std::expected<JSONObject, Failure>;

    static constexpr std::int64_t defaultStoreBudget = 256 * 1024 * 1024;

    explicit MediaTransfers(Clock& clock, std::int64_t storeBudget = defaultStoreBudget);

    Reply putInit(const ClientMessage::MediaPutInit& request);
    Reply putChunk(const ClientMessage::MediaPutChunk& request);
    // The stored item's descriptor.
    std::expected<MediaDescriptor, Failure> putComplete(const ClientMessage::MediaPutComplete& request);
    Reply get(const ClientMessage::MediaGet& request);
    // Whether an upload was removed.
    bool cancel(const std::string& transferId);
    // Removes what has expired; returns the ids of the uploads removed.
    std::vector<std::string> cleanupExpiredMediaState();

    std::size_t openTransferCount() const { return transfers_.size(); }
    std::size_t storedItemCount() const { return store_.size(); }
    bool holdsMedia(const std::string& mediaId) const { return store_.contains(mediaId); }

    static std::optional<MediaTransport> resolveMediaTransport(std::optional<MediaTransport> preferred,
                                                               std::int64_t sizeBytes);
    // 64 lower-case hexadecimal digits.
    static std::string sha256Hex(const QByteArray& bytes);

private:
    struct MediaTransferState {
        std::string transferId;
        MediaKind kind;
        std::string mimeType;
        std::int64_t sizeBytes = 0;
        std::string sha256;
        MediaTransport transport;
        Clock::MonotonicTime expiresAt;
        std::int64_t nextIndex = 0;
        std::int64_t receivedBytes = 0;
        std::vector<QByteArray> chunks;
    };
    struct StoredMediaState {
        MediaDescriptor descriptor;
        QByteArray data;
        Clock::MonotonicTime expiresAt;
        // Completion order, for dropping the oldest first.
        std::uint64_t sequence = 0;
    };

    bool hasExpired(Clock::MonotonicTime expiresAt) const { return expiresAt < clock_.monotonicNow(); }
    // The wall time `span` from now, as "2026-01-31T08:05:00Z".
    std::string wallTimeIn(std::chrono::seconds span) const;
    std::int64_t heldBytes() const;
    // Drops the oldest stored items until everything held fits the budget.
    void enforceStoreBudget();

    Clock& clock_;
    std::int64_t storeBudget_;
    std::map<std::string, MediaTransferState, std::less<>> transfers_;
    std::map<std::string, StoredMediaState, std::less<>> store_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace corvane
