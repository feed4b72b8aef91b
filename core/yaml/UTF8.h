#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as every layer reads it: the YAML layer's marks, the JSON writer and the deck editor's
// columns. A well-formed sequence is one of Unicode's (no overlong forms, no surrogates,
// nothing above U+10FFFF); each maximal ill-formed subpart counts as one character, U+FFFD.
namespace corvane::UTF8 {

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Bytes taken by a byte-order mark at the start of `text` (0 or 3).
inline std::size_t byteOrderMarkLength(std::string_view text) {
    return text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
}

// The length (1 to 4) of the well-formed sequence at `offset`; when the bytes there are
// ill-formed, the negated length of their maximal ill-formed subpart.
int sequenceLength(std::string_view text, std::size_t offset);

// Whether every sequence of `text` is well-formed. Runs of ASCII, most of a deck, are
// checked a word at a time.
bool isWellFormed(std::string_view text);

// The scalar at `offset`, moving `offset` past it; an ill-formed subpart reads as U+FFFD.
char32_t decode(std::string_view text, std::size_t& offset);

// Appends the encoding of a scalar value.
void append(char32_t scalar, std::string& out);

}  // namespace corvane::UTF8
