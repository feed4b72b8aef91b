#pragma once

#include <map>
#include <string>

namespace corvane::PromptReplacement {

// Texts a phone sends with a press, by placeholder name.
using Replacements = std::map<std::string, std::string>;

// Replaces every "{{name}}" of the text (blanks and line breaks allowed inside the braces,
// letter case significant) by the value given for that name. The names are applied one after
// another to the running text; names and values are taken literally. Placeholders without a
// value stay as they are.
std::string apply(const Replacements& replacements, std::string text);

}  // namespace corvane::PromptReplacement
