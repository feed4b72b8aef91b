#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Counting and cutting UTF-8 text by user-perceived characters (extended grapheme clusters),
// as texts are measured where users see them: an emoji with its modifiers, or a letter with
// its combining marks, is one character. A byte that is no valid UTF-8 counts as one character.
namespace corvane::GraphemeText {

std::size_t characterCount(std::string_view text);

// The first `count` characters of `text` (all of it when it has fewer).
std::string_view prefix(std::string_view text, std::size_t count);

// Every character of `text`, in order.
std::vector<std::string_view> characters(std::string_view text);

}  // namespace corvane::GraphemeText
