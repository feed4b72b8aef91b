#pragma once

#include "core/codec/Record.h"
#include "core/protocol/MediaDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The result of "client.media_get": the item, with its content inline or as a download in pieces.
struct MediaGetResult {
    MediaDescriptor media{};
    std::optional<std::string> dataBase64{};
    std::optional<std::string> transferId{};
    std::optional<std::int64_t> chunkSize{};

    bool operator==(const MediaGetResult&) const = default;
};

template <>
struct codec::Record<MediaGetResult> {
    static constexpr auto fields = codec::fields(codec::required("media", &MediaGetResult::media),
                                                 codec::optional("dataBase64", &MediaGetResult::dataBase64),
                                                 codec::optional("transferId", &MediaGetResult::transferId),
                                                 codec::optional("chunkSize", &MediaGetResult::chunkSize));
};

}  // namespace corvane
