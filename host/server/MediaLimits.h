#pragma once

#include "core/protocol/MediaTransport.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

// The fixed limits of media transfers between phones and the host; the protocol hello
// announces several of them.
namespace corvane::MediaLimits {

inline constexpr std::int64_t maxInlineMediaBytes = 262'144;
inline constexpr std::int64_t maxMediaBytes = 26'214'400;
inline constexpr std::int64_t mediaChunkSize = 65'536;
inline constexpr int maxConcurrentMediaTransfers = 4;
inline constexpr std::chrono::seconds mediaTransferTTL{300};
inline constexpr std::chrono::seconds mediaRetentionTTL{86'400};
// The transports the host offers, in order; binary WebSocket frames are never offered.
inline constexpr std::array supportedMediaTransports = {MediaTransport::inlineBase64, MediaTransport::chunkedJSON};
// Matched exactly, letter case included; listed in ascending order.
inline constexpr std::array<std::string_view, 7> allowedMimeTypes = {
    "audio/aac", "audio/mp4", "audio/mpeg", "audio/wav", "image/jpeg", "image/png", "image/webp",
};

}  // namespace corvane::MediaLimits
