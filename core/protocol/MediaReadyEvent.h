#pragma once

#include "core/codec/Record.h"
#include "core/protocol/MediaDescriptor.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The params of "event.media_ready": an uploaded item has been stored.
struct MediaReadyEvent {
    static constexpr std::string_view method = "event.media_ready";

    MediaDescriptor media{};
    // Further named texts about the item.
    std::optional<std::map<std::string, std::string>> context{};

    bool operator==(const MediaReadyEvent&) const = default;
};

template <>
struct codec::Record<MediaReadyEvent> {
    static constexpr auto fields = codec::fields(codec::required("media", &MediaReadyEvent::media),
                                                 codec::optional("context", &MediaReadyEvent::context));
};

}  // namespace corvane
