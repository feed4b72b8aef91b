/*
 * Answers questions about the layout of a YAML text: which lines are blank, comments or inside a
 * scalar, which lines belong to an entry, and where dashes, explicit keys and empty flow
 * collections stand. The constructor marks odd whitespace lines, and collectScalarContent walks
 * the node tree to mark the inner lines of quoted and block scalars. The line classes read both
 * tables and the extents build on the line classes, so collectScalarContent has to run first, or a
 * '#' line inside a block scalar passes for a comment. Columns count scalars without the
 * byte-order mark and become byte offsets through DeckLines.
 */
#include "core/deckedit/DeckTextScanner.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/DeckLines.h"
#include "core/deckedit/LineNumber.h"

#include <algorithm>

namespace corvane {

namespace {

bool isSpaceTabOrCR(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Whether the line holds a line break that YAML reads and the lines here are not split at: a
// carriage return that does not end the line, or a next line, line or paragraph separator.
// YAML reads such a line as two or more (the second a block scalar's content, say), so it is
// never taken for a blank, spaces-only or comment line.
bool holdsInnerBreak(std::string_view text) {
    // Only one carriage return is dropped: of two at the end, the first is a break of its own.
    if (text.ends_with('\r')) text.remove_suffix(1);
    return text.find('\r') != std::string_view::npos || text.find("\xC2\x85") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Whether a line of YAML that starts with `text` starts with a document marker: "---" or "..."
// followed by a space, a tab, a line break or nothing.
bool startsDocumentMarker(std::string_view text) {
    if (!text.starts_with("---") && !text.starts_with("...")) return false;
    // What follows the three characters decides: "--- a" is a marker, "----" and "---a" are not.
    const std::string_view rest = text.substr(3);
    return rest.empty() || rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r' ||
           rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9");
}

}  // namespace

// marks_ and both tables are built from lineStarts_, so the class must declare lineStarts_ before
// them. The empty line after a final line feed is left out of textLineCount_, which makes it 0 for
// an empty text.
DeckTextScanner::DeckTextScanner(std::string_view text)
    : text_(text),
      lineStarts_(DeckLines::lineStarts(text)),
      marks_(text, lineStarts_),
      scalarContentLines_(lineStarts_.size(), false),
      trailingSpaceLines_(lineStarts_.size(), false) {
    textLineCount_ = lineCount();
    if (line(lineCount() - 1).empty()) --textLineCount_;
    // From the end: the indentation of the next line that holds more than spaces, none past the
    // last one. Read once per line: only a line whose spaces end it or a carriage return may be
    // spaces only, and only one whose spaces a tab follows may be tab-indented trivia.
    int next = 0;
    for (int line = textLineCount_ - 1; line >= 0; --line) {
        const std::string_view text = body(line);
        const std::size_t spaces = std::min(text.find_first_not_of(' '), text.size());
        const char first = spaces < text.size() ? text[spaces] : '\0';
        bool trails = false;
        // isSpacesOnly reads nothing but the text, so it can be asked while trailingSpaceLines_ is
        // still being filled; isBlank and isTrivia read that table and can't.
        if ((first == '\0' || first == '\r') && isSpacesOnly(line)) {
            // Spaces deeper than the next content line are marked: four spaces above "  b: 1" give
            // 4 > 2, while two spaces above "    b: 1" stay unmarked. next is left as it is, so a
            // run of such lines is measured against the same content line.
            trails = static_cast<int>(spaces) > next;
        } else {
            trails = first == '\t' && isTabIndentedTrivia(line);
            next = static_cast<int>(spaces);
        }
        trailingSpaceLines_[static_cast<std::size_t>(line)] = trails;
    }
}

// True for spaces, then a tab, then only whitespace or a comment. The constructor marks such a
// line together with the trailing spaces, so isBlank and isTrivia both refuse it.
bool DeckTextScanner::isTabIndentedTrivia(int line) const {
    const std::string_view text = body(line);
    const auto first = std::ranges::find_if(text, [](char c) { return c != ' '; });
    if (first == text.end() || *first != '\t') return false;
    const auto rest = std::ranges::find_if_not(first, text.end(), isSpaceTabOrCR);
    return rest == text.end() || *rest == '#';
}

bool DeckTextScanner::isScalarContent(int line) const {
    return line >= 0 && line < lineCount() && scalarContentLines_[static_cast<std::size_t>(line)];
}

bool DeckTextScanner::isTrailingSpaces(int line) const {
    return line >= 0 && line < lineCount() && trailingSpaceLines_[static_cast<std::size_t>(line)];
}

std::string_view DeckTextScanner::body(int line) const {
    return DeckLines::body(this->line(line), static_cast<std::size_t>(line));
}

// None when marks_ can't place the node or places it past the last line; position() turns that
// into an error that names the node with `what`.
std::optional<Position> DeckTextScanner::findPosition(const yaml::Node& node) const {
    auto position = marks_.position(node.start());
    if (position && position->line >= lineCount()) return std::nullopt;
    return position;
}

Position DeckTextScanner::position(const yaml::Node& node, std::string_view what) const {
    const auto position = findPosition(node);
    if (!position) throw ConfigYAMLEditError::unsupportedLayout(std::string(what) + " has no position in the text.");
    return *position;
}

std::optional<char32_t> DeckTextScanner::character(const Position& position) const {
    if (position.line < 0 || position.line >= lineCount() || position.column < 0) return std::nullopt;
    return DeckLines::scalarAt(body(position.line), static_cast<std::size_t>(position.column));
}

// Steps over the anchor and tag before a node's content, in either order. In "key: &a !!str |"
// column 5 is the '&'; the loop passes "&a " and then "!!str ", and the result is column 14, the
// '|'. None means that only a comment or nothing follows on this line.
std::optional<Position> DeckTextScanner::contentStart(const Position& position) const {
    if (position.line < 0 || position.line >= lineCount()) return std::nullopt;
    const std::string_view text = body(position.line);
    const auto start = DeckLines::byteOffset(text, static_cast<std::size_t>(std::max(position.column, 0)));
    if (!start) return std::nullopt;
    // Anchors and tags hold no spaces, and every byte of a multi-byte scalar is above ASCII, so
    // the scan can step over bytes.
    std::size_t at = *start;
    while (at < text.size() && (text[at] == '&' || text[at] == '!')) {
        while (at < text.size() && !isSpaceTabOrCR(text[at])) ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    if (at >= text.size() || text[at] == '#' || text[at] == '\r') return std::nullopt;
    // The bytes stepped over are counted as scalars again, since an anchor may hold scalars of
    // several bytes.
    return Position{position.line,
                    position.column + static_cast<int>(DeckLines::scalarCount(text.substr(*start, at - *start)))};
}

// Line classes -------------------------------------------------------------------------------

bool DeckTextScanner::isBlank(int line) const {
    if (isScalarContent(line) || isTrailingSpaces(line)) return false;
    const std::string_view text = body(line);
    return std::ranges::all_of(text, isSpaceTabOrCR) && !holdsInnerBreak(text);
}

bool DeckTextScanner::isTrivia(int line) const {
    if (isScalarContent(line) || isTrailingSpaces(line)) return false;
    const std::string_view text = body(line);
    const auto first = std::ranges::find_if_not(text, isSpaceTabOrCR);
    return (first == text.end() || *first == '#') && !holdsInnerBreak(text);
}

bool DeckTextScanner::isSpacesOnly(int line) const {
    const std::string_view text = body(line);
    return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\r'; }) && !holdsInnerBreak(text);
}

// Needs no look at trailingSpaceLines_: a line marked there holds only spaces or has a tab after
// them, so no '#' can be its first character after the spaces. The spaces are ASCII, which makes
// their number a column as well as a byte offset.
std::optional<int> DeckTextScanner::commentColumn(int line) const {
    if (isScalarContent(line)) return std::nullopt;
    const std::string_view text = body(line);
    const int spaces = leadingSpaces(line);
    if (static_cast<std::size_t>(spaces) < text.size() && text[static_cast<std::size_t>(spaces)] == '#' &&
        !holdsInnerBreak(text)) {
        return spaces;
    }
    return std::nullopt;
}

int DeckTextScanner::leadingSpaces(int line) const {
    const std::string_view text = body(line);
    return static_cast<int>(std::ranges::find_if(text, [](char c) { return c != ' '; }) - text.begin());
}

// Extents -----------------------------------------------------------------------------------

int DeckTextScanner::contentEnd(int line, int end) const {
    int result = std::max(line + 1, end);
    while (result > line + 1 && isTrivia(result - 1)) --result;
    return result;
}

int DeckTextScanner::ownedStart(int line, int column, int floor) const {
    int start = line;
    for (int candidate = line - 1; candidate >= floor; --candidate) {
        if (!isBlank(candidate) && commentColumn(candidate) != column) break;
        start = candidate;
    }
    return start;
}

int DeckTextScanner::lastItemEnd(int line, int column, int end) const {
    int result = contentEnd(line, end);
    for (int candidate = result; candidate < end; ++candidate) {
        if (isBlank(candidate)) continue;
        const auto comment = commentColumn(candidate);
        if (!comment || *comment <= column) break;
        result = candidate + 1;
    }
    return result;
}

int DeckTextScanner::documentEnd(int line) const {
    for (int candidate = line + 1; candidate < lineCount(); ++candidate) {
        // Tested from the line's first column, so an indented "---" ends nothing. The search
        // begins below `line`, and a marker on `line` itself is not seen.
        if (startsDocumentMarker(body(candidate))) return candidate;
    }
    return lineCount();
}

// Looks for a marker after a break inside a line, which documentEnd can't see because it tests
// only where lines here start.
std::optional<int> DeckTextScanner::innerDocumentMarkerLine() const {
    // Each start's byte offset is counted on from the one before it on the same line, so a line
    // of many breaks is read once.
    std::optional<Position> previous;
    std::size_t offset = 0;
    for (const Position& start : marks_.innerLineStarts()) {
        const std::string_view text = body(start.line);
        const bool sameLine = previous && previous->line == start.line;
        const std::size_t from = sameLine ? offset : 0;
        // For starts at columns 5 and 9 of one line, the second is found by counting 4 scalars on
        // from the first one's offset.
        const int columns = sameLine ? start.column - previous->column : start.column;
        const auto found = DeckLines::byteOffset(text.substr(from), static_cast<std::size_t>(std::max(columns, 0)));
        // Cleared before the check, so that a start that was not found is no base for the next
        // one, which is then counted from its line's start.
        previous.reset();
        if (!found) continue;
        offset = from + *found;
        previous = start;
        if (startsDocumentMarker(text.substr(offset))) return start.line;
    }
    return std::nullopt;
}

// Keys -----------------------------------------------------------------------------------------

namespace {

// Whether the text holds YAML's explicit key indicator: a '?' at its start or after a space or
// tab, followed by a space, a tab or the text's end.
bool holdsKeyIndicator(std::string_view text) {
    // Both sides have to match: "- ? " holds the indicator, the '?' in "why? " follows a letter
    // and does not count.
    for (std::size_t at = text.find('?'); at != std::string_view::npos; at = text.find('?', at + 1)) {
        const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t';
        const bool ends = at + 1 == text.size() || isSpaceTabOrCR(text[at + 1]);
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

// Finds the line of the '?' that introduces the key at `position`: the key's own line, or one
// above it where the '?' stands alone. None means the key is written without one.
std::optional<int> DeckTextScanner::explicitKeyLine(const Position& position) const {
    if (position.line < 0 || position.line >= lineCount()) return std::nullopt;
    const std::string_view text = body(position.line);
    const std::size_t start =
        DeckLines::byteOffset(text, static_cast<std::size_t>(std::max(position.column, 0))).value_or(text.size());
    const std::string_view before = text.substr(0, start);
    if (holdsKeyIndicator(before)) return position.line;
    // With other text before it, such as a dash, the key does not start its line, and no line
    // above can hold its '?'.
    if (!std::ranges::all_of(before, [](char c) { return c == ' ' || c == '\t'; })) return std::nullopt;
    // The key starts its line: a '?' may stand alone above it.
    for (int line = position.line - 1; line >= 0; --line) {
        if (isScalarContent(line)) return std::nullopt;
        std::string_view above = body(line);
        const auto first = std::ranges::find_if_not(above, isSpaceTabOrCR);
        // Blank lines and comments are passed over by their text alone, whatever the tables say;
        // the first other line decides the answer.
        if (first == above.end() || *first == '#') continue;
        if (above.find('?') == std::string_view::npos) return std::nullopt;
        // What the line holds after the dashes of list items, up to a comment.
        above.remove_prefix(static_cast<std::size_t>(first - above.begin()));
        // "- - ?  # note" loses its two dashes here, then its comment and the spaces before it,
        // and what is left is "?".
        while (above.size() >= 2 && above[0] == '-' && (above[1] == ' ' || above[1] == '\t')) {
            above.remove_prefix(1);
            while (!above.empty() && (above.front() == ' ' || above.front() == '\t')) above.remove_prefix(1);
        }
        if (const std::size_t comment = above.find(" #"); comment != std::string_view::npos) {
            above = above.substr(0, comment);
        }
        while (!above.empty() && isSpaceTabOrCR(above.back())) above.remove_suffix(1);
        return above == "?" ? std::optional(line) : std::nullopt;
    }
    return std::nullopt;
}

// List items and flow collections -----------------------------------------------------------

std::optional<int> DeckTextScanner::findDashColumn(const Position& position) const {
    const std::string_view text = body(position.line);
    // From the item's column, or from the line's end when the column lies beyond it.
    const std::size_t from =
        DeckLines::byteOffset(text, static_cast<std::size_t>(std::max(position.column, 0))).value_or(text.size());
    // Scalars left of the dash must all be spaces, so byte offsets equal columns there.
    auto dash = static_cast<std::ptrdiff_t>(from) - 1;
    while (dash >= 0 && text[static_cast<std::size_t>(dash)] == ' ') --dash;
    const bool found =
        dash >= 0 && text[static_cast<std::size_t>(dash)] == '-' && dash <= position.column - 2 &&
        std::ranges::all_of(text.substr(0, static_cast<std::size_t>(dash)), [](char c) { return c == ' '; });
    if (!found) return std::nullopt;
    return static_cast<int>(dash);
}

int DeckTextScanner::dashColumn(const Position& position, std::string_view what) const {
    const auto dash = findDashColumn(position);
    if (!dash) {
        throw ConfigYAMLEditError::unsupportedLayout(std::string(what) + " (line " + lineNumber(position.line) +
                                                     ") does not start with '- ' on its first line.");
    }
    return *dash;
}

// `position` is that of the opening bracket, which is stepped over without being checked. "[ ] #
// none" is an empty remainder; "[ ], x" and a collection closed on a later line are not.
bool DeckTextScanner::isEmptyFlowRemainder(const Position& position, char32_t closing) const {
    const std::string_view text = body(position.line);
    const auto opening = DeckLines::byteOffset(text, static_cast<std::size_t>(std::max(position.column, 0)));
    if (!opening || *opening >= text.size()) return false;
    std::size_t at = *opening + 1;
    if (at >= text.size()) return false;
    while (at < text.size() && text[at] == ' ') ++at;
    // One byte is compared with `closing`, so `closing` has to be ASCII.
    if (at >= text.size() || static_cast<unsigned char>(text[at]) != closing) return false;
    ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\r')) ++at;
    return at == text.size() || text[at] == '#';
}

// Multi-line scalars ------------------------------------------------------------------------

void DeckTextScanner::collectScalarContent(const yaml::Node& node, int parentIndent) {
    switch (node.kind()) {
        case yaml::NodeKind::Scalar: recordScalarContent(node, parentIndent); break;
        case yaml::NodeKind::Mapping:
            for (const yaml::Pair& pair : node.writtenPairs()) {
                collectScalarContent(*pair.key, parentIndent);
                const Position key = position(*pair.key, "A key");
                collectScalarContent(*pair.value, key.column);
            }
            break;
        case yaml::NodeKind::Sequence: {
            const Position list = position(node, "A list");
            for (const yaml::Node* item : node.items()) collectScalarContent(*item, list.column);
            break;
        }
        case yaml::NodeKind::Alias: holdsAliases_ = true; break;
    }
}

void DeckTextScanner::recordScalarContent(const yaml::Node& node, int parentIndent) {
    Position start;
    int last = 0;
    switch (node.scalarStyle()) {
        case yaml::ScalarStyle::Any:
        // Later lines of a plain scalar are not marked, so the tables do not tell them from other
        // lines.
        case yaml::ScalarStyle::Plain: return;
        case yaml::ScalarStyle::SingleQuoted:
        case yaml::ScalarStyle::DoubleQuoted:
            // A quoted scalar written on one line has no inner lines to find.
            if (node.start().offset < node.endOffset() && node.endOffset() <= text_.size() &&
                text_.substr(node.start().offset, node.endOffset() - node.start().offset).find('\n') ==
                    std::string_view::npos) {
                return;
            }
            start = position(node, "A quoted scalar");
            // If only a comment or nothing follows the anchor or tag on its line, `start` stays
            // where it was, and the check for the opening character in quotedScalarLastLine or
            // blockScalarLastLine throws.
            start = contentStart(start).value_or(start);
            last = quotedScalarLastLine(start, node.scalarStyle() == yaml::ScalarStyle::SingleQuoted ? '\'' : '"');
            break;
        case yaml::ScalarStyle::Literal:
        case yaml::ScalarStyle::Folded:
            start = position(node, "A block scalar");
            start = contentStart(start).value_or(start);
            last = blockScalarLastLine(start, parentIndent);
            break;
    }
    // The first line is left unmarked, since it holds the scalar's opening; the line with the
    // closing quote is marked although more may follow the quote.
    for (int line = start.line + 1; line <= last && line < lineCount(); ++line) {
        scalarContentLines_[static_cast<std::size_t>(line)] = true;
    }
}

// Scans from the opening quote to the closing one and returns its line. It throws when the opening
// quote is not at `start` or the text ends before the scalar does.
int DeckTextScanner::quotedScalarLastLine(const Position& start, char quote) const {
    const auto unterminated = [&] {
        return ConfigYAMLEditError::unsupportedLayout("Could not find the end of the quoted text at line " +
                                                      lineNumber(start.line) + ".");
    };
    const std::string_view first = body(start.line);
    const auto opening = DeckLines::byteOffset(first, static_cast<std::size_t>(std::max(start.column, 0)));
    if (!opening || *opening >= first.size() || first[*opening] != quote) throw unterminated();

    std::size_t at = *opening + 1;
    for (int line = start.line; line < lineCount(); ++line, at = 0) {
        const std::string_view text = body(line);
        // Quotes and backslashes are ASCII, so the scan can step over bytes: no byte of a
        // multi-byte scalar can be taken for one.
        while (at < text.size()) {
            const char c = text[at];
            if (quote == '"' && c == '\\') {
                // An escaped line break ends the line; the next line is read from its start.
                at += 2;
            } else if (c == quote) {
                // A doubled single quote is text: in 'it''s' the quotes at 3 and 4 are skipped
                // together, and the one at 6 closes the scalar.
                if (quote == '\'' && at + 1 < text.size() && text[at + 1] == '\'') {
                    at += 2;
                } else {
                    return line;
                }
            } else {
                ++at;
            }
        }
    }
    throw unterminated();
}

// Finds the last line of a block scalar in three steps: read the header after '|' or '>', settle
// the content's indentation, then go down until a line is indented less. A scalar without content
// gives start.line, so the caller marks nothing.
int DeckTextScanner::blockScalarLastLine(const Position& start, int parentIndent) const {
    const std::string_view first = body(start.line);
    const auto indicator = DeckLines::byteOffset(first, static_cast<std::size_t>(std::max(start.column, 0)));
    if (!indicator || *indicator >= first.size() || (first[*indicator] != '|' && first[*indicator] != '>')) {
        throw ConfigYAMLEditError::unsupportedLayout("Could not read the block scalar at line " +
                                                     lineNumber(start.line) + ".");
    }

    bool keep = false;
    int explicitIndent = 0;
    // Indentation digit and chomping sign may come in either order, as in "|2-" and "|-2"; a
    // space, carriage return or anything else ends the header. Only '+' changes the extent, so '-'
    // is passed over.
    for (std::size_t at = *indicator + 1; at < first.size(); ++at) {
        const char c = first[at];
        if (c == '-') continue;
        if (c == '+') {
            keep = true;
        } else if (c >= '1' && c <= '9') {
            explicitIndent = c - '0';
        } else {
            break;
        }
    }

    int indent = 0;
    if (explicitIndent > 0) {
        // The digit counts from the parent: "|2" under a key at column 4 means content at column
        // 6. A negative parentIndent counts as 0.
        indent = explicitIndent + std::max(parentIndent, 0);
    } else {
        int deepest = 0;
        for (int line = start.line + 1; line < textLineCount_; ++line) {
            deepest = std::max(deepest, leadingSpaces(line));
            if (!isSpacesOnly(line)) break;
        }
        // The first line that holds more than spaces sets the indentation, unless a spaces-only
        // line above it is deeper. If that line is the next key, at the parent's own column,
        // parentIndent + 1 puts it outside the scalar. The 1 lets a line at column 0, such as a
        // document marker, end even a top-level scalar.
        indent = std::max({1, deepest, parentIndent + 1});
    }

    std::optional<int> lastContent;
    std::optional<int> endingLine;
    for (int line = start.line + 1; line < textLineCount_; ++line) {
        const int spaces = leadingSpaces(line);
        if (!isSpacesOnly(line)) {
            if (spaces < indent) {
                endingLine = line;
                break;
            }
            // Shallower spaces-only lines further up are thereby taken in, since the caller marks
            // everything up to the last content line.
            lastContent = line;
        } else if (spaces > indent) {
            lastContent = line;
        }
    }

    // With '+' the blank lines at the end belong to the value too, so it reaches to just above the
    // ending line or to the last line of the text.
    if (keep) return endingLine ? *endingLine - 1 : textLineCount_ - 1;
    return lastContent.value_or(start.line);
}

}  // namespace corvane
