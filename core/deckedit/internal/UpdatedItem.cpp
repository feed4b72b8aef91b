/*
 * Changes the keys of one item in place while keeping their recorded lines true. Each change edits
 * the shared lines and then shifts the keys further down by the number of lines gained or lost, so
 * the next change can rely on them. This needs `keys_` to stay in line order.
 */
#include "core/deckedit/internal/UpdatedItem.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/DeckLines.h"
#include "core/deckedit/internal/KeyLineRewrite.h"

#include <algorithm>
#include <string>

namespace corvane {

std::string_view UpdatedItem::prefix(std::string_view line, int columns) {
    // Columns count Unicode scalars, not bytes, so the cut never splits a character. A line
    // shorter than that is returned whole, and `dropping` then leaves nothing.
    return line.substr(0, DeckLines::byteOffset(line, static_cast<std::size_t>(columns)).value_or(line.size()));
}

std::string_view UpdatedItem::dropping(int columns, std::string_view line) {
    return line.substr(prefix(line, columns).size());
}

UpdatedItem::UpdatedItem(const ConfigYAMLIndex::Item& item, EditedLines& lines)
    : lines_(lines), firstLine_(item.firstLine), keys_(item.keys), keyColumn_(item.keyColumn) {}

std::optional<std::size_t> UpdatedItem::keyIndex(std::string_view name) const {
    const auto found = std::ranges::find(keys_, name, &Key::name);
    if (found == keys_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - keys_.begin());
}

int UpdatedItem::commentsEnd(std::size_t index) const {
    return lines_.deeperCommentsEnd(keys_[index].range.upperBound, keys_[index].column);
}

bool UpdatedItem::hasComments(std::size_t index) const { return commentsEnd(index) > keys_[index].range.upperBound; }

void UpdatedItem::insertKey(std::string name, EditedLines::Lines keyLines, std::size_t anchor) {
    const int line = commentsEnd(anchor);
    const int count = static_cast<int>(keyLines.size());
    lines_.insert(line, std::move(keyLines));
    shiftKeys(anchor + 1, count);
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(anchor) + 1,
                 Key{KeyName(name), line, keyColumn_, LineRange{line, line + count}});
}

void UpdatedItem::removeKey(std::size_t index) {
    // A copy, because the key's column and line are still needed while the list changes.
    const Key removed = keys_[index];
    const LineRange removedLines{removed.range.lowerBound, commentsEnd(index)};
    const int count = removedLines.count();
    if (removed.line == firstLine_) {
        if (index + 1 >= keys_.size()) {
            throw ConfigYAMLEditError::unsupportedLayout("Removing '" + removed.name.str() +
                                                         "' would leave the item at line " +
                                                         std::to_string(removed.line + 1) + " with no keys.");
        }
        // The next key moves up onto the dash line, behind the same "- ".
        Key& next = keys_[index + 1];
        std::string pulledUp(prefix(lines_[removed.line], removed.column));
        pulledUp += dropping(next.column, lines_[next.line]);
        lines_.set(next.line, std::move(pulledUp));
        next.column = removed.column;
        firstLine_ = next.line - count;
    }
    lines_.erase(removedLines);
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
    // The next key now sits at `index`, so the shift starts there.
    shiftKeys(index, -count);
}

void UpdatedItem::replaceKey(std::size_t index, EditedLines::Lines keyLines) {
    Key& key = keys_[index];
    const int oldCount = key.range.count();
    const int newCount = static_cast<int>(keyLines.size());
    KeyLineRewrite::keepComment(keyLines, key, lines_[key.line]);
    // The recorded column described the old line and no longer holds for the new one.
    key.lineCommentColumn.reset();
    lines_.replace(key.range, std::move(keyLines));
    key.range = LineRange{key.line, key.line + newCount};
    shiftKeys(index + 1, newCount - oldCount);
}

void UpdatedItem::shiftKeys(std::size_t from, int amount) {
    if (amount == 0) return;
    for (std::size_t i = from; i < keys_.size(); ++i) {
        keys_[i].line += amount;
        keys_[i].range.lowerBound += amount;
        keys_[i].range.upperBound += amount;
    }
}

}  // namespace corvane
