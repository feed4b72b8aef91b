#pragma once

#include "core/deckedit/DeckText.h"
#include "core/deckedit/IndexedText.h"
#include "core/deckedit/LineRange.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The lines of one version of the deck text while the structural editor changes them. Untouched
// lines stay the indexed text's own, so an edit costs what it changes: only the stretch from
// the first to the last line it touched is held line by line, the lines before and after it
// are read from the index, and the edited text keeps the indexed text's pieces around the
// stretch, with only the stretch's lines copied.
//
// Line 0 is held without a leading byte-order mark, so columns count the same on every line;
// the mark goes back in front of the edited text.
//
// The editor works on texts that end with a line break (FinalLineBreak), so every line but the
// empty last one carries its line ending, and lines can be moved and spliced as they are.
class EditedLines {
public:
    using Lines = std::vector<std::string>;

    // The lines of `text`, which must outlive this value.
    explicit EditedLines(const IndexedText& text);

    int count() const {
        return static_cast<int>(head_ + changed_.size()) + original_.lineCount() - static_cast<int>(tail_);
    }
    std::string_view operator[](int line) const;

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

    // The lines joined with line feeds, byte-order mark first: the indexed text with the
    // changed stretch in place of the lines it replaced. The text itself when nothing changed.
    DeckText text() const;

    // `suffix` appended to each line.
    static Lines withEnding(Lines lines, std::string_view suffix);

private:
    std::string_view own(std::string text);
    // Line `line` of the indexed text, line 0 without its byte-order mark.
    std::string_view original(std::size_t line) const;
    // Brings lines [from, to) into the changed stretch.
    void take(int from, int to);

    const ConfigYAMLIndex& original_;
    std::string_view byteOrderMark_;
    // The lines are the indexed text's lines [0, head_), then `changed_`, then the indexed
    // text's lines from `tail_` on.
    std::size_t head_;
    std::vector<std::string_view> changed_;
    std::size_t tail_;
    // The texts of written lines; a deque keeps their addresses stable.
    std::deque<std::string> written_;
};

}  // namespace corvane
