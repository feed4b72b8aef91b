#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

// One part of a conversation turn: a text (which may be empty) or an image with the MIME
// type of its bytes (a screen capture arrives as "image/jpeg").
struct LLMContent {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Image {
        std::vector<std::uint8_t> data;
        std::string mediaType;
        bool operator==(const Image&) const = default;
    };

    std::variant<Text, Image> value;

    static LLMContent text(std::string text) { return {Text{std::move(text)}}; }
    static LLMContent image(std::vector<std::uint8_t> data, std::string mediaType) {
        return {Image{std::move(data), std::move(mediaType)}};
    }

    bool operator==(const LLMContent&) const = default;
};

// One turn of the conversation sent to a language model. Its content may be empty; what a
// client makes of an empty turn is the client's own rule.
struct LLMMessage {
    // Raw texts "system", "user", "assistant" (codec::rawText / codec::enumFromRawText); the
    // clients write them into their requests.
    enum class Role { system, user, assistant };

    Role role = Role::user;
    std::vector<LLMContent> content;

    bool operator==(const LLMMessage&) const = default;
};

template <>
struct codec::EnumTraits<LLMMessage::Role> {
    static constexpr std::string_view typeName = "Role";
    static constexpr std::array cases = {
        std::pair{LLMMessage::Role::system, std::string_view("system")},
        std::pair{LLMMessage::Role::user, std::string_view("user")},
        std::pair{LLMMessage::Role::assistant, std::string_view("assistant")},
    };
};

}  // namespace corvane
