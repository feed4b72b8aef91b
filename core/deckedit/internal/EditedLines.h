#pragma once

#include "core/deckedit/IndexedText.h"
#include "core/deckedit/LineRange.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The lines of one version of the deck text while the structural editor changes them. Untouched
// lines stay views into the indexed text, so an edit copies only what it writes; the result is
// the lines joined with line feeds.
//
// Line 0 is held without a leading byte-order mark, so columns count the same on every line;
// the mark goes back in front of the joined text.
//
// The editor works on texts that end with a line break (FinalLineBreak), so every line but the
// empty last one carries its line ending, and lines can be moved and spliced as they are.
class EditedLines {
public:
    using Lines = std::vector<std::string>;

    // The lines of `text`, which must outlive this value.
    explicit EditedLines(const IndexedText& text);

    int count() const { return static_cast<int>(lines_.size()); }
    std::string_view operator[](int line) const { return lines_[static_cast<std::size_t>(line)]; }

    // Rewrites one line; its line ending is whatever `text` ends with.
    void set(int line, std::string text);
    // Replaces the lines of `range` with `lines` (which carry their own line endings).
    void replace(LineRange range, Lines lines);
    void insert(int at, Lines lines) { replace({at, at}, std::move(lines)); }
    void erase(LineRange range) { replace(range, {}); }

    // Where the comment lines indented deeper than `column` that follow line `from` end: blank
    // lines between them count, those after the last one do not; `from` when none follows.
    // Meant for the lines after a key's value, which are blank or comments up to the next key.
    int deeperCommentsEnd(int from, int column) const;

    // Copies of the lines of `range`.
    Lines copy(LineRange range) const;

    // The lines joined with line feeds, byte-order mark first.
    std::string joined() const;

    // `suffix` appended to each line.
    static Lines withEnding(Lines lines, std::string_view suffix);

private:
    std::string_view own(std::string text);

    std::string_view byteOrderMark_;
    std::vector<std::string_view> lines_;
    // The texts of written lines; a deque keeps their addresses stable.
    std::deque<std::string> written_;
};

}  // namespace corvane
