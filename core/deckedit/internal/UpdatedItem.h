#pragma once

#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/internal/EditedLines.h"

#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// One page, section or button while its keys are set, removed or added one after another.
// After every change the line and range of each of its keys match the lines again, so several
// keys can be set without parsing the text in between.
class UpdatedItem {
public:
    using Key = ConfigYAMLIndex::Key;

    // Works on `lines`, which must outlive it and change only through it meanwhile.
    UpdatedItem(const ConfigYAMLIndex::Item& item, EditedLines& lines);

    const EditedLines& lines() const { return lines_; }
    int firstLine() const { return firstLine_; }
    const std::vector<Key>& keys() const { return keys_; }
    // The column of the item's keys; new keys are indented to it.
    int keyColumn() const { return keyColumn_; }

    // The first key with that name.
    std::optional<std::size_t> keyIndex(std::string_view name) const;

    // Comment lines indented deeper than a key, after its value, belong to that key: a new key
    // goes below them, they go with a removed key, and a replaced key keeps them.

    // Adds a key right after key `anchor` and its comments, written as `keyLines`.
    void insertKey(std::string name, EditedLines::Lines keyLines, std::size_t anchor);
    // Removes the lines of key `index` and its comments. A key on the dash line gives its place
    // to the next key, which moves up behind the same "- "; with no next key the removal is
    // refused (unsupportedLayout), since the item would have no keys left.
    void removeKey(std::size_t index);
    // Writes `keyLines` in place of the lines of key `index`. When its old value and the new one
    // take one line each, the comment at the end of the old line stays.
    void replaceKey(std::size_t index, EditedLines::Lines keyLines);
    // Whether comment lines that belong to key `index` follow its value.
    bool hasComments(std::size_t index) const;

    // The first `columns` Unicode scalars of a line, and the line without them.
    static std::string_view prefix(std::string_view line, int columns);
    static std::string_view dropping(int columns, std::string_view line);

private:
    void shiftKeys(std::size_t from, int amount);
    // Where key `index` and the comments that belong to it end.
    int commentsEnd(std::size_t index) const;

    EditedLines& lines_;
    int firstLine_;
    std::vector<Key> keys_;
    int keyColumn_;
};

}  // namespace corvane
