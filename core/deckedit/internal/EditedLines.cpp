/*
 * Presents a deck text as numbered lines that can be rewritten, inserted and erased, then joins
 * the result into a new text. Every write first calls take to widen the changed stretch over the
 * lines concerned, and reads choose between the indexed text and that stretch by line number. Line
 * numbers passed in count the lines as they stand now, so an edit that adds or removes lines moves
 * the numbers of those after it.
 */
#include "core/deckedit/internal/EditedLines.h"

#include "core/deckedit/DeckLines.h"
#include "core/yaml/UTF8.h"

#include <utility>

namespace corvane {

// Both bounds start at the end of the text, so until the first change each read falls to the
// indexed text.
EditedLines::EditedLines(const IndexedText& text)
    : original_(text.index),
      head_(static_cast<std::size_t>(original_.lineCount())),
      tail_(static_cast<std::size_t>(original_.lineCount())) {
    if (original_.lineCount() > 0) {
        byteOrderMark_ = original_.line(0).substr(0, UTF8::byteOrderMarkLength(original_.line(0)));
    }
}

std::string_view EditedLines::original(std::size_t line) const {
    const std::string_view text = original_.line(static_cast<int>(line));
    return line == 0 ? text.substr(byteOrderMark_.size()) : text;
}

std::string_view EditedLines::operator[](int line) const {
    auto at = static_cast<std::size_t>(line);
    if (at < head_) return original(at);
    at -= head_;
    if (at < changed_.size()) return changed_[at];
    return original(tail_ + at - changed_.size());
}

void EditedLines::take(int from, int to) {
    const auto first = static_cast<std::size_t>(from);
    // Before the first change the stretch can start anywhere.
    if (changed_.empty() && head_ == tail_) head_ = tail_ = first;
    if (first < head_) {
        std::vector<std::string_view> taken;
        taken.reserve(head_ - first + changed_.size());
        for (std::size_t line = first; line < head_; ++line) taken.push_back(original(line));
        taken.insert(taken.end(), changed_.begin(), changed_.end());
        changed_ = std::move(taken);
        head_ = first;
    }
    const std::size_t end = head_ + changed_.size();
    if (const auto last = static_cast<std::size_t>(to); last > end) {
        const std::size_t taken = last - end;
        for (std::size_t line = tail_; line < tail_ + taken; ++line) changed_.push_back(original(line));
        tail_ += taken;
    }
}

std::string_view EditedLines::own(std::string text) { return written_.emplace_back(std::move(text)); }

void EditedLines::set(int line, std::string text) {
    take(line, line + 1);
    changed_[static_cast<std::size_t>(line) - head_] = own(std::move(text));
}

void EditedLines::replace(LineRange range, Lines lines) {
    take(range.lowerBound, range.upperBound);
    // Obtained only after take, which may rebuild or grow changed_ and so invalidate iterators;
    // own adds to written_ alone and leaves this one valid.
    const auto first =
        changed_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(range.lowerBound) - head_);
    const std::size_t replaced = static_cast<std::size_t>(range.count());
    const std::size_t common = std::min(replaced, lines.size());
    for (std::size_t i = 0; i < common; ++i) first[static_cast<std::ptrdiff_t>(i)] = own(std::move(lines[i]));
    if (lines.size() < replaced) {
        changed_.erase(first + static_cast<std::ptrdiff_t>(common), first + static_cast<std::ptrdiff_t>(replaced));
        return;
    }
    std::vector<std::string_view> added;
    added.reserve(lines.size() - common);
    for (std::size_t i = common; i < lines.size(); ++i) added.push_back(own(std::move(lines[i])));
    changed_.insert(first + static_cast<std::ptrdiff_t>(common), added.begin(), added.end());
}

int EditedLines::deeperCommentsEnd(int from, int column) const {
    int end = from;
    for (int line = from; line < count(); ++line) {
        const std::string_view text = (*this)[line];
        if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        const std::size_t spaces = text.find_first_not_of(' ');
        // Only spaces count as indentation, so a comment behind a tab ends the search. For column
        // 2, a comment at 4, a blank line and a comment at 0 give from + 1.
        if (text[spaces] != '#' || spaces <= static_cast<std::size_t>(column)) break;
        end = line + 1;
    }
    return end;
}

EditedLines::Lines EditedLines::copy(LineRange range) const {
    Lines lines;
    lines.reserve(static_cast<std::size_t>(range.count()));
    for (int line = range.lowerBound; line < range.upperBound; ++line) lines.emplace_back((*this)[line]);
    return lines;
}

DeckText EditedLines::text() const {
    if (changed_.empty() && head_ == tail_) return original_.text();
    std::vector<std::string_view> lines(changed_.begin(), changed_.end());
    std::size_t end = tail_;
    // The byte-order mark goes back in front of line 0 when the stretch starts there; a stretch
    // that took line 0 out takes the line after it in, for the mark to stand in front of.
    std::string marked;
    if (head_ == 0 && !byteOrderMark_.empty()) {
        if (lines.empty() && end < static_cast<std::size_t>(original_.lineCount())) lines.push_back(original(end++));
        // `marked` is declared outside this block because `lines` views it until the call below.
        marked = std::string(byteOrderMark_) + std::string(lines.empty() ? std::string_view() : lines.front());
        if (lines.empty()) {
            lines.push_back(marked);
        } else {
            lines.front() = marked;
        }
    }
    return original_.text().replacingLines(static_cast<int>(head_), static_cast<int>(end), lines);
}

EditedLines::Lines EditedLines::withEnding(Lines lines, std::string_view suffix) {
    if (!suffix.empty()) {
        for (std::string& line : lines) line += suffix;
    }
    return lines;
}

}  // namespace corvane
