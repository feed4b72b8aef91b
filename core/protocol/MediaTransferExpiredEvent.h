#pragma once

#include "core/codec/Record.h"

#include <string>
#include <string_view>

namespace corvane {

// The params of "event.media_transfer_expired": an unfinished transfer ran out of time.
struct MediaTransferExpiredEvent {
    static constexpr std::string_view method = "event.media_transfer_expired";

    std::string transferId{};
    // A short code chosen by the host.
    std::string reason{};

    bool operator==(const MediaTransferExpiredEvent&) const = default;
};

template <>
struct codec::Record<MediaTransferExpiredEvent> {
    static constexpr auto fields = codec::fields(codec::required("transferId", &MediaTransferExpiredEvent::transferId),
                                                 codec::required("reason", &MediaTransferExpiredEvent::reason));
};

}  // namespace corvane
