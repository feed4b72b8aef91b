#include "core/deckedit/internal/EditedLines.h"

#include "core/deckedit/DeckLines.h"
#include "core/yaml/UTF8.h"

#include <utility>

namespace corvane {

EditedLines::EditedLines(const IndexedText& text) : lines_(text.index.lines()) {
    if (!lines_.empty()) {
        byteOrderMark_ = lines_.front().substr(0, UTF8::byteOrderMarkLength(lines_.front()));
        lines_.front().remove_prefix(byteOrderMark_.size());
    }
}

std::string_view EditedLines::own(std::string text) { return written_.emplace_back(std::move(text)); }

void EditedLines::set(int line, std::string text) { lines_[static_cast<std::size_t>(line)] = own(std::move(text)); }

void EditedLines::replace(LineRange range, Lines lines) {
    const auto first = lines_.begin() + range.lowerBound;
    const std::size_t replaced = static_cast<std::size_t>(range.count());
    const std::size_t common = std::min(replaced, lines.size());
    for (std::size_t i = 0; i < common; ++i) first[static_cast<std::ptrdiff_t>(i)] = own(std::move(lines[i]));
    if (lines.size() < replaced) {
        lines_.erase(first + static_cast<std::ptrdiff_t>(common), first + static_cast<std::ptrdiff_t>(replaced));
        return;
    }
    std::vector<std::string_view> added;
    added.reserve(lines.size() - common);
    for (std::size_t i = common; i < lines.size(); ++i) added.push_back(own(std::move(lines[i])));
    lines_.insert(first + static_cast<std::ptrdiff_t>(common), added.begin(), added.end());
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
    return {lines_.begin() + range.lowerBound, lines_.begin() + range.upperBound};
}

std::string EditedLines::joined() const {
    std::size_t size = byteOrderMark_.size() + lines_.size();
    for (std::string_view line : lines_) size += line.size();
    std::string text;
    text.reserve(size);
    text += byteOrderMark_;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines_[i];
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
