#include "core/deckedit/internal/EditedLines.h"

#include "core/deckedit/DeckLines.h"
#include "core/deckedit/DeckTextBuffers.h"
#include "core/yaml/UTF8.h"

#include <utility>

namespace corvane {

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

std::string_view EditedLines::originalBlock(std::size_t from, std::size_t to) const {
    // The index's lines are its text split at line feeds: neighbours in the text.
    const char* begin = original(from).data();
    const std::string_view last = original_.line(static_cast<int>(to - 1));
    return {begin, static_cast<std::size_t>(last.data() + last.size() - begin)};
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

std::string EditedLines::joined() const {
    // The lines as pieces of text: the indexed text's block before the changed stretch, each
    // changed line, the indexed text's block after it; line feeds between them.
    std::vector<std::string_view> pieces;
    pieces.reserve(changed_.size() + 2);
    if (head_ > 0) pieces.push_back(originalBlock(0, head_));
    pieces.insert(pieces.end(), changed_.begin(), changed_.end());
    if (tail_ < static_cast<std::size_t>(original_.lineCount()))
        pieces.push_back(originalBlock(tail_, static_cast<std::size_t>(original_.lineCount())));

    std::size_t size = byteOrderMark_.size() + pieces.size();
    for (std::string_view piece : pieces) size += piece.size();
    // Written into the memory of an earlier text where there is one: filling it is much cheaper
    // than touching new memory.
    std::string text = DeckTextBuffers::take();
    if (text.capacity() < size) {
        // Room for the next edits' texts to grow a little, so that their buffers serve again.
        text = std::string();
        text.reserve(size + size / 256);
    }
    text += byteOrderMark_;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += '\n';
        text += pieces[i];
    }
    return text;
}

EditedLines::Lines EditedLines::withEnding(Lines lines, std::string_view suffix) {
    if (!suffix.empty()) {
        for (std::string& line : lines) line += suffix;
    }
    return lines;
}

}  // namespace corvane
