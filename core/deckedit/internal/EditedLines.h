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
// A text that does not end with a line feed has an unterminated last line. Where an edit writes
// after it or removes up to it, the line break moves with the end of the text: lines appended
// after it give it the deck's line ending for the joint and the new last line drops its own,
// and removing the lines up to the end takes the line ending off the line that is last now.
// A CR LF deck thus never gains a bare line feed, and an insert followed by the delete of the
// same item gives back the original text.
class EditedLines {
public:
    using Lines = std::vector<std::string>;

    // The lines of `text`, which must outlive this value.
    explicit EditedLines(const IndexedText& text);

    int count() const { return static_cast<int>(lines_.size()); }
    std::string_view operator[](int line) const { return lines_[static_cast<std::size_t>(line)]; }
    const std::string& lineEnding() const { return lineEnding_; }

    // Rewrites one line; its line ending is whatever `text` ends with.
    void set(int line, std::string text);
    // Replaces the lines of `range` with `lines` (which carry their own line endings).
    void replace(LineRange range, Lines lines);
    void insert(int at, Lines lines) { replace({at, at}, std::move(lines)); }
    void erase(LineRange range) { replace(range, {}); }

    // Copies of the lines of `range`, as a block that can be placed elsewhere: an unterminated
    // last line of the text gets the deck's line ending.
    Lines copy(LineRange range) const;

    // The lines joined with line feeds, byte-order mark first.
    std::string joined() const;

    // `suffix` appended to each line.
    static Lines withEnding(Lines lines, std::string_view suffix);

private:
    bool hasUnterminatedLastLine() const;
    std::string_view own(std::string text);

    std::string_view byteOrderMark_;
    std::string lineEnding_;
    std::vector<std::string_view> lines_;
    // The texts of written lines; a deque keeps their addresses stable.
    std::deque<std::string> written_;
};

}  // namespace corvane
