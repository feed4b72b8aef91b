/*
 * Holds one flag and the field table that binds it to the JSON key "canceled", marked as required.
 */
#pragma once

#include "core/codec/Record.h"

namespace corvane {

// The result of "client.media_cancel_transfer".
struct MediaCancelTransferResult {
    bool canceled = false;

    bool operator==(const MediaCancelTransferResult&) const = default;
};

template <>
struct codec::Record<MediaCancelTransferResult> {
    static constexpr auto fields = codec::fields(codec::required("canceled", &MediaCancelTransferResult::canceled));
};

}  // namespace corvane
