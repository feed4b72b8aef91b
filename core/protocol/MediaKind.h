/*
 * Lists the kinds of media item and pairs each with its wire text; the table's length is deduced
 * from its pairs, so a new enumerator must be given its own pair by hand.
 */
#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// What a media item holds.
enum class MediaKind { image, audio, video, binary };

template <>
struct codec::EnumTraits<MediaKind> {
    static constexpr std::string_view typeName = "MediaKind";
    static constexpr std::array cases = {
        std::pair{MediaKind::image, std::string_view("image")},
        std::pair{MediaKind::audio, std::string_view("audio")},
        std::pair{MediaKind::video, std::string_view("video")},
        std::pair{MediaKind::binary, std::string_view("binary")},
    };
};

}  // namespace corvane
