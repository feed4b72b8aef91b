#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Small Unicode helpers of the external services, over UTF-8 texts.
namespace corvane::UnicodeText {

bool isValidUTF8(std::string_view text);

// The text's user-perceived characters (grapheme clusters), in order. Invalid UTF-8 sequences
// read as U+FFFD.
std::vector<std::string> characters(std::string_view text);

// The first `count` characters of the text, whole.
std::string prefix(std::string_view text, std::size_t count);

// Whether the code point has a Unicode numeric type (digits of any script, superscripts,
// fractions, Roman numerals, numeric ideographs and the like).
bool isNumeric(char32_t codePoint);

}  // namespace corvane::UnicodeText
