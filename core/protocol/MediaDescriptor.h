#pragma once

#include "core/codec/Record.h"
#include "core/protocol/MediaKind.h"
#include "core/protocol/MediaTransport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One media item stored by the host.
struct MediaDescriptor {
    // Chosen by the host.
    std::string mediaId{};
    MediaKind kind = MediaKind::binary;
    std::string mimeType{};
    std::int64_t sizeBytes = 0;
    // SHA-256 of the whole content, as hexadecimal text.
    std::string sha256{};
    MediaTransport transport = MediaTransport::inlineBase64;
    std::optional<std::int64_t> durationMs{};
    std::optional<std::int64_t> width{};
    std::optional<std::int64_t> height{};
    // When the host drops the item (ISO 8601, UTC, as the host writes it).
    std::string expiresAt{};

    bool operator==(const MediaDescriptor&) const = default;
};

template <>
struct codec::Record<MediaDescriptor> {
    static constexpr auto fields = codec::fields(
        codec::required("mediaId", &MediaDescriptor::mediaId), codec::required("kind", &MediaDescriptor::kind),
        codec::required("mimeType", &MediaDescriptor::mimeType),
        codec::required("sizeBytes", &MediaDescriptor::sizeBytes), codec::required("sha256", &MediaDescriptor::sha256),
        codec::required("transport", &MediaDescriptor::transport),
        codec::optional("durationMs", &MediaDescriptor::durationMs), codec::optional("width", &MediaDescriptor::width),
        codec::optional("height", &MediaDescriptor::height), codec::required("expiresAt", &MediaDescriptor::expiresAt));
};

}  // namespace corvane
