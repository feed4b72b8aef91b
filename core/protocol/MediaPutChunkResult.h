#pragma once

#include "core/codec/Record.h"

#include <cstdint>

namespace corvane {

// The result of "client.media_put_chunk".
struct MediaPutChunkResult {
    bool accepted = false;
    // The piece the host expects next.
    std::int64_t nextIndex = 0;

    bool operator==(const MediaPutChunkResult&) const = default;
};

template <>
struct codec::Record<MediaPutChunkResult> {
    static constexpr auto fields = codec::fields(codec::required("accepted", &MediaPutChunkResult::accepted),
                                                 codec::required("nextIndex", &MediaPutChunkResult::nextIndex));
};

}  // namespace corvane
