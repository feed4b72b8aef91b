#pragma once

#include "core/codec/Record.h"
#include "core/protocol/MediaTransport.h"

#include <cstdint>
#include <string>

namespace corvane {

// The result of "client.media_put_init": the upload the host opened.
struct MediaPutInitResult {
    // Later pieces and the completion name it.
    std::string transferId{};
    MediaTransport transport = MediaTransport::chunkedJSON;
    // Bytes per piece the phone sends.
    std::int64_t chunkSize = 0;
    // When the unfinished upload is dropped.
    std::string expiresAt{};

    bool operator==(const MediaPutInitResult&) const = default;
};

template <>
struct codec::Record<MediaPutInitResult> {
    static constexpr auto fields = codec::fields(codec::required("transferId", &MediaPutInitResult::transferId),
                                                 codec::required("transport", &MediaPutInitResult::transport),
                                                 codec::required("chunkSize", &MediaPutInitResult::chunkSize),
                                                 codec::required("expiresAt", &MediaPutInitResult::expiresAt));
};

}  // namespace corvane
