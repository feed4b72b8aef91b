#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// How the content of a media item travels between phone and host.
enum class MediaTransport {
    // The whole content inside one JSON message, as base64 text.
    inlineBase64,
    // Numbered pieces, each inside its own JSON message.
    chunkedJSON,
    // Binary WebSocket frames.
    binaryWebSocket,
};

template <>
struct codec::EnumTraits<MediaTransport> {
    static constexpr std::string_view typeName = "MediaTransport";
    static constexpr std::array cases = {
        std::pair{MediaTransport::inlineBase64, std::string_view("inline_base64")},
        std::pair{MediaTransport::chunkedJSON, std::string_view("chunked_json")},
        std::pair{MediaTransport::binaryWebSocket, std::string_view("binary_ws")},
    };
};

}  // namespace corvane
