#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::FrontmatterParser {

// Reads the leading YAML block of a Markdown text: the text, trimmed, must begin with "---",
// and the block runs up to the first later "\n---". Returns its top-level keys with their
// values as text, or nothing when the text has no usable front matter (no block, an empty
// block, invalid YAML, a repeated key, a top level that is not a mapping of text keys).
//
// Plain scalars are read the YAML 1.1 way: true/false/yes/no/on/off in lower, capitalised or
// upper case are flags ("true"/"false"), decimal digits with an optional sign are integers
// (written back as their decimal value), and a plain null ("", "~", "null") is no text; quoted
// scalars always stay text.
std::optional<std::map<std::string, std::string>> parse(std::string_view text);

}  // namespace corvane::FrontmatterParser
