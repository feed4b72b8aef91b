/*
 * Checks, decodes and encodes UTF-8. sequenceLength() holds the rules of well-formedness, and both
 * isWellFormed() and decode() step through a text by its result, so they agree on where a sequence
 * ends. A negative result still carries a length, which lets decode() move on past bad bytes.
 */
#include "core/yaml/UTF8.h"

#include <cstdint>
#include <cstring>

namespace corvane::UTF8 {

// `offset` must be less than the text's size, as the lead byte is read without a check. The lead
// fixes how many bytes follow and, for a few leads, a narrower range for the second byte.
int sequenceLength(std::string_view text, std::size_t offset) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80) return 1;
    int trailing = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead == 0xE0) {
        trailing = 2, secondLow = 0xA0;  // no overlong forms
    } else if (lead >= 0xE1 && lead <= 0xEC) {
        trailing = 2;
    } else if (lead == 0xED) {
        trailing = 2, secondHigh = 0x9F;  // no surrogates
    } else if (lead >= 0xEE && lead <= 0xEF) {
        trailing = 2;
    } else if (lead == 0xF0) {
        trailing = 3, secondLow = 0x90;  // no overlong forms
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trailing = 3;
    } else if (lead == 0xF4) {
        trailing = 3, secondHigh = 0x8F;  // up to U+10FFFF
    } else {
        return -1;
    }
    for (int k = 1; k <= trailing; ++k) {
        const std::size_t at = offset + static_cast<std::size_t>(k);
        const unsigned char low = k == 1 ? secondLow : 0x80;
        const unsigned char high = k == 1 ? secondHigh : 0xBF;
        // The k bytes before the failing one form the ill-formed part: E2 82 41 fails at k = 2 and
        // gives -2, so 41 is then read afresh as "A".
        if (at >= text.size() || byte(at) < low || byte(at) > high) return -k;
    }
    return trailing + 1;
}

bool isWellFormed(std::string_view text) {
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::uint64_t word = 0;
        if (text.size() - offset >= sizeof word) {
            std::memcpy(&word, text.data() + offset, sizeof word);
            // No high bit in eight bytes means eight ASCII characters, whatever the machine's byte
            // order. Otherwise one sequence is checked below and the next word starts after it.
            if ((word & highBits) == 0) {
                offset += sizeof word;
                continue;
            }
        }
        const int length = sequenceLength(text, offset);
        if (length < 0) return false;
        offset += static_cast<std::size_t>(length);
    }
    return true;
}

char32_t decode(std::string_view text, std::size_t& offset) {
    const int length = sequenceLength(text, offset);
    if (length < 0) {
        offset += static_cast<std::size_t>(-length);
        return U'\uFFFD';
    }
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (length == 1) {
        ++offset;
        return lead;
    }
    // The shift leaves the lead's payload bits: for E2 82 AC the mask is 0x0F, and the value grows
    // from 2 to 0x82 to 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
    offset += static_cast<std::size_t>(length);
    return value;
}

// The ranges pick the shortest form for a value: U+00E9 is below 0x800 and becomes C3 A9.
void append(char32_t scalar, std::string& out) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

}  // namespace corvane::UTF8
