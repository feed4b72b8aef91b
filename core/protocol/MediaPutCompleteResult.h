#pragma once

#include "core/codec/Record.h"
#include "core/protocol/MediaDescriptor.h"

namespace corvane {

// The result of "client.media_put_complete": the stored item.
struct MediaPutCompleteResult {
    MediaDescriptor media{};

    bool operator==(const MediaPutCompleteResult&) const = default;
};

template <>
struct codec::Record<MediaPutCompleteResult> {
    static constexpr auto fields = codec::fields(codec::required("media", &MediaPutCompleteResult::media));
};

}  // namespace corvane
