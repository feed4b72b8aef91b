/*
 * Works on key lines by byte offset, cutting out or inserting a small piece so that the rest of
 * the line survives. afterColon comes first: the offset it returns is what removeEmptyFlow and
 * withEmptyFlow expect, and it holds only for the line it was computed from. Both then step over
 * an anchor or tag before they touch the line. keepComment stands apart and carries a trailing
 * comment over to a newly written line.
 */
#include "core/deckedit/internal/KeyLineRewrite.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/DeckLines.h"

#include <algorithm>

namespace corvane::KeyLineRewrite {

std::size_t afterColon(std::string_view line, std::string_view name, int column, int lineIndex) {
    // Columns count scalars while string_view counts bytes, so the column is converted before
    // anything is compared. A column with no byte offset ends in the refusal below, as does a
    // quoted key or one with a space before its colon.
    const auto start = DeckLines::byteOffset(line, static_cast<std::size_t>(column));
    if (start && line.substr(*start).starts_with(name) && line.substr(*start + name.size()).starts_with(':')) {
        return *start + name.size() + 1;
    }
    const std::string key(name);
    throw ConfigYAMLEditError::unsupportedLayout("The " + key + " key at line " + std::to_string(lineIndex + 1) +
                                                 " is not written as plain '" + key + ":'.");
}

namespace {

// Past the anchor ("&name") and tag ("!tag") that may follow the colon: the offset just after the
// last of them, `from` when there are none.
std::size_t afterProperties(std::string_view line, std::size_t from) {
    std::size_t end = from;
    for (std::size_t at = line.find_first_not_of(" \t", from);
         at != std::string_view::npos && (line[at] == '&' || line[at] == '!');
         at = line.find_first_not_of(" \t", end)) {
        // At the end of the line the search gives npos, which min turns into the line's size. In
        // "items: &a []" `from` is 6, the anchor starts at 7 and the result is 9.
        end = std::min(line.find_first_of(" \t\r", at), line.size());
    }
    return end;
}

}  // namespace

bool removeEmptyFlow(std::string& line, std::size_t afterColon, char open, char close) {
    const std::size_t start = afterProperties(line, afterColon);
    std::size_t at = line.find_first_not_of(" \t", start);
    if (at == std::string::npos || line[at] != open) return false;
    at = line.find_first_not_of(' ', at + 1);
    if (at == std::string::npos || line[at] != close) return false;
    // Erasing from `start` also takes the blanks before the bracket: "items: [] # x" becomes
    // "items: # x".
    line.erase(start, at + 1 - start);
    // A comment written right after the bracket needs a space before it once the bracket is gone.
    if (start < line.size() && line[start] == '#') line.insert(start, 1, ' ');
    return true;
}

std::string withEmptyFlow(std::string_view line, std::size_t afterColon, std::string_view emptyFlow) {
    const std::size_t at = afterProperties(line, afterColon);
    std::string result(line.substr(0, at));
    result += ' ';
    result += emptyFlow;
    result += line.substr(at);
    return result;
}

void keepComment(std::vector<std::string>& keyLines, const ConfigYAMLIndex::Key& key, std::string_view old) {
    if (key.range.count() != 1 || keyLines.size() != 1 || !key.lineCommentColumn) return;
    // The old carriage return is dropped from the copied comment, because the new line brings its
    // own; the comment then goes in front of that one, not behind it.
    const bool hasCarriageReturn = old.ends_with('\r');
    if (hasCarriageReturn) old.remove_suffix(1);
    const auto start = DeckLines::byteOffset(old, static_cast<std::size_t>(*key.lineCommentColumn));
    if (!start) return;
    std::string& line = keyLines.front();
    line.insert(hasCarriageReturn && line.ends_with('\r') ? line.size() - 1 : line.size(), old.substr(*start));
}

}  // namespace corvane::KeyLineRewrite
