/*
 * Turns hex colour text into channels from 0 to 1 in steps that build on each other: trim, drop
 * hashes, count characters, double three of them, scan a number, split it into bytes. Length is
 * judged in grapheme clusters while digits are read byte by byte, so text of an accepted length
 * may still hold few hex digits or none.
 */
#include "core/model/Color.h"

#include "core/model/GraphemeText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace corvane {

namespace {

// The mask lets callers pass a shifted number with higher channels still in it: 0xFF8000 >> 8 is
// 0xFF80, which gives 128 / 255.
constexpr double channel(std::uint64_t byte) { return static_cast<double>(byte & 0xFF) / 255.0; }

// The code point starting at `offset`; an invalid sequence yields a negative value.
UChar32 codePointAt(std::string_view text, std::size_t& offset) {
    UChar32 c = 0;
    auto i = static_cast<std::int32_t>(offset);
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    offset = static_cast<std::size_t>(i);
    return c;
}

// Invalid UTF-8 arrives as a negative value and counts as no white space, so trimming stops there.
bool isWhiteSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

std::string_view trimmedWhiteSpace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto start = std::int32_t{0};
    auto end = static_cast<std::int32_t>(text.size());
    while (start < end) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, end, c);
        if (!isWhiteSpace(c)) break;
        start = next;
    }
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (!isWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string withoutHashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::ranges::copy_if(text, std::back_inserter(out), [](char c) { return c != '#'; });
    return out;
}

std::string doubledCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    // Repeats whole characters, not bytes, so multi-byte characters stay intact: "F0A" becomes
    // "FF00AA".
    for (const std::string_view character : GraphemeText::characters(text)) out.append(character).append(character);
    return out;
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The platform scanner's unsigned hex read: skips leading white space, takes an optional
// "0x"/"0X" and then every hex digit that follows.
std::optional<std::uint64_t> scanHex(std::string_view text) {
    std::size_t offset = 0;
    // White space can still lead here, because fromHex trims before it removes hashes: "# 12345"
    // arrives as " 12345", six characters long, and reads as 0x12345.
    while (offset < text.size()) {
        std::size_t next = offset;
        if (!isWhiteSpace(codePointAt(text, next))) break;
        offset = next;
    }
    text.remove_prefix(offset);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; digits < text.size(); ++digits) {
        const auto digit = hexDigit(text[digits]);
        if (!digit) break;
        if (value > (UINT64_MAX >> 4)) return std::nullopt;  // cannot happen within 8 characters
        value = (value << 4) | *digit;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

}  // namespace

Color Color::standardBlue() { return {0.0, 122.0 / 255.0, 1.0, 1.0}; }

Color Color::standardGrey() { return {142.0 / 255.0, 142.0 / 255.0, 147.0 / 255.0, 1.0}; }

std::optional<Color> Color::fromHex(std::string_view text) {
    std::string hex = withoutHashes(trimmedWhiteSpace(text));
    std::size_t length = GraphemeText::characterCount(hex);
    if (length == 3) {
        hex = doubledCharacters(hex);
        // Counted again, not taken to be 6, because a character and its copy can join into one
        // grapheme cluster, as two regional indicators do.
        length = GraphemeText::characterCount(hex);
    }
    if (length != 6 && length != 8) return std::nullopt;
    const auto value = scanHex(hex);
    if (!value) return std::nullopt;
    if (length == 8) return Color{channel(*value >> 24), channel(*value >> 16), channel(*value >> 8), channel(*value)};
    // Fewer digits fill the low bytes: "12zzzz" scans as 0x12, giving red 0, green 0 and blue 18 /
    // 255.
    return Color{channel(*value >> 16), channel(*value >> 8), channel(*value), 1.0};
}

}  // namespace corvane
