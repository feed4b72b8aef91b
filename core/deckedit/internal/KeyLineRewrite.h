#pragma once

#include "core/deckedit/ConfigYAMLIndex.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Rewrites of the key line of a list or mapping that the editor opens or closes: an empty list
// or mapping is written "[]" or "{}" right after its key's colon, a filled one has nothing
// there. Everything else on the line (a comment, the line's carriage return) stays.
namespace corvane::KeyLineRewrite {

// The byte offset just past the colon of the key `name` that starts at scalar column `column`
// of `line`. Refused (unsupportedLayout) with "The {name} key at line {n} is not written as
// plain '{name}:'." when the key is written otherwise; `lineIndex` is 0-based.
std::size_t afterColon(std::string_view line, std::string_view name, int column, int lineIndex);

// The line with the empty "[]" (or "{}") after the colon taken out: everything up to and
// including the colon (and the anchor or tag after it), then everything after the closing
// bracket. Spaces and tabs may come before the opening bracket, spaces only between the
// brackets. A comment that followed the closing bracket directly gets a space before it. False,
// with the line left as it was, when the line has another shape.
bool removeEmptyFlow(std::string& line, std::size_t afterColon, char open, char close);

// The line with " []" (or " {}") put right after the colon, or after the anchor or tag that
// follows it.
std::string withEmptyFlow(std::string_view line, std::size_t afterColon, std::string_view emptyFlow);

// When the key's old value and its new one take one line each, the new line (its line ending
// included) gets the comment that ended the old line `old`, the spaces before it included.
void keepComment(std::vector<std::string>& keyLines, const ConfigYAMLIndex::Key& key, std::string_view old);

}  // namespace corvane::KeyLineRewrite
