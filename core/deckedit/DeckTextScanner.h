#pragma once

#include "core/deckedit/MarkMap.h"
#include "core/yaml/Node.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The line- and character-level reading of the deck text under the deck text index: line
// classes, the extents of keys and list items, and the inner lines of multi-line scalars and
// the lines of spaces that trail what stands above them, which are never taken for blank or
// comment lines.
//
// Line arguments are indexes into `lines`; columns count Unicode scalars from 0 (line 0 not
// counting a byte-order mark). Failures throw ConfigYAMLEditError; the index build turns
// them into its result.
class DeckTextScanner {
public:
    // Reads `text`, which must outlive the scanner: the lines are views into it.
    explicit DeckTextScanner(std::string_view text);

    const std::string_view& text() const { return text_; }
    // Line `line`, without its line feed.
    std::string_view line(int line) const {
        const auto at = static_cast<std::size_t>(line);
        const std::size_t start = lineStarts_[at];
        const std::size_t end = at + 1 < lineStarts_.size() ? lineStarts_[at + 1] - 1 : text_.size();
        return text_.substr(start, end - start);
    }
    // Where each line starts in the text: what the text keeps once it is indexed
    // (takeLineStarts, which ends the scanner's use).
    const std::vector<std::uint32_t>& lineStarts() const { return lineStarts_; }
    std::vector<std::uint32_t> takeLineStarts() { return std::move(lineStarts_); }
    const MarkMap& marks() const { return marks_; }
    // The number of lines, not counting the empty line after a final line feed.
    int textLineCount() const { return textLineCount_; }
    int lineCount() const { return static_cast<int>(lineStarts_.size()); }
    // Whether the line lies inside a multi-line quoted or block scalar, after its first line.
    bool isScalarContent(int line) const;
    // Whether the line holds only spaces, more of them than the next line that holds anything
    // else (or any at all when no such line follows). Such a line trails what stands above it:
    // left behind by an edit, it would become content of a text block that came to stand
    // above it, so like scalar content it is never taken for a blank line. So does a blank or
    // comment line indented with a tab: YAML reads one only as the end of a plain value above
    // it (anywhere else a tab cannot start the line's next token), so left behind after a list's
    // "[]" or a quoted value it would stop the text from parsing.
    bool isTrailingSpaces(int line) const;

    // The line as columns count it (line 0 without a byte-order mark).
    std::string_view body(int line) const;

    // The node's start in the text; a missing mark or one outside the text is refused with
    // "{what} has no position in the text.".
    Position position(const yaml::Node& node, std::string_view what) const;
    // The same without the refusal: none when the node has no place in the text.
    std::optional<Position> findPosition(const yaml::Node& node) const;
    std::optional<char32_t> character(const Position& position) const;
    // Where a node's own text starts: a node's position is where its anchor ("&name") or tag
    // ("!tag") starts when it has one, and its text follows them after spaces. None when only a
    // comment, or nothing, follows them on the line.
    std::optional<Position> contentStart(const Position& position) const;

    // A line that holds a line break YAML reads besides its line feed (a lone carriage return,
    // say) is none of blank, trivia, spaces only or a comment: YAML reads it as several lines.
    bool isBlank(int line) const;
    bool isTrivia(int line) const;
    bool isSpacesOnly(int line) const;
    std::optional<int> commentColumn(int line) const;
    int leadingSpaces(int line) const;

    // Where the value of a key on `line` ends when its region ends at `end`: trailing blank and
    // comment lines are left out, and the result is at least line + 1.
    int contentEnd(int line, int end) const;
    // The first of the blank lines and comments at `column` directly above `line`, not going
    // above `floor`; `line` itself when there are none.
    int ownedStart(int line, int column, int floor) const;
    // The end of the last entry of a list or mapping: its content, and the comments indented
    // deeper than `column` that follow it before `end`.
    int lastItemEnd(int line, int column, int end) const;
    // The first document marker line ("---", "...") after `line`, or the number of lines.
    int documentEnd(int line) const;
    // The first line that holds a document marker ("---", "...") where YAML starts a line inside
    // it, after a lone carriage return, U+0085, U+2028 or U+2029: YAML ends or starts a document
    // there, which these lines do not show. None when no line does.
    std::optional<int> innerDocumentMarkerLine() const;

    // The line of the '?' that makes the key at `position` an explicit key: "? key" on the key's
    // line, or a '?' alone on a line above it, with only blank and comment lines between (the
    // key then reads as a plain scalar on the lines after the '?'). None for a key written
    // plainly. The editor's lines of a key start at the key, so it cannot change such a one.
    std::optional<int> explicitKeyLine(const Position& position) const;

    // The column of the "- " that introduces a list item starting at `position`; refused with
    // "{what} (line {line}) does not start with '- ' on its first line." when there is none.
    int dashColumn(const Position& position, std::string_view what) const;
    std::optional<int> findDashColumn(const Position& position) const;
    // The opening "[" or "{" at `position` is followed, on its line, by `closing` and nothing
    // but spaces or a comment.
    bool isEmptyFlowRemainder(const Position& position, char32_t closing) const;

    // Records the inner lines of every multi-line quoted or block scalar under `node`, and
    // whether any alias is among the nodes.
    void collectScalarContent(const yaml::Node& node, int parentIndent);
    bool holdsAliases() const { return holdsAliases_; }
    int quotedScalarLastLine(const Position& start, char quote) const;
    int blockScalarLastLine(const Position& start, int parentIndent) const;

private:
    bool isTabIndentedTrivia(int line) const;
    void recordScalarContent(const yaml::Node& node, int parentIndent);

    std::string_view text_;
    std::vector<std::uint32_t> lineStarts_;
    MarkMap marks_;
    int textLineCount_ = 0;
    std::vector<bool> scalarContentLines_;
    std::vector<bool> trailingSpaceLines_;
    bool holdsAliases_ = false;
};

}  // namespace corvane
