#include "core/model/Base64.h"

#include <array>

namespace corvane::Base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

std::uint8_t sextet(char c) { return decodeTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
    // Written in place: appending one character at a time costs more than the encoding
    // itself, and screenshots run to hundreds of kilobytes.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* next = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
        *next++ = alphabet[(group >> 18) & 0x3F];
        *next++ = alphabet[(group >> 12) & 0x3F];
        *next++ = alphabet[(group >> 6) & 0x3F];
        *next++ = alphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    *next++ = alphabet[(group >> 18) & 0x3F];
    *next++ = alphabet[(group >> 12) & 0x3F];
    if (rest == 2) *next = alphabet[(group >> 6) & 0x3F];
    return out;
}

std::string encode(std::string_view bytes) {
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        std::size_t padding = 0;
        if (lastGroup) {
            if (text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        }
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4 - padding; ++k) {
            const std::uint8_t value = sextet(text[i + k]);
            if (value == invalid) return std::nullopt;  // also a stray "="
            group |= std::uint32_t{value} << (18 - 6 * k);
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

}  // namespace corvane::Base64
