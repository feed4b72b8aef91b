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

    // Adds a key right after the range of key `anchor`, written as `keyLines`.
    void insertKey(std::string name, EditedLines::Lines keyLines, std::size_t anchor);
    // Removes the lines of key `index`. A key on the dash line gives its place to the next key,
    // which moves up behind the same "- "; with no next key the removal is refused
    // (unsupportedLayout), since the item would have no keys left.
    void removeKey(std::size_t index);
    // Writes `keyLines` in place of the lines of key `index`.
    void replaceKey(std::size_t index, EditedLines::Lines keyLines);

    // The first `columns` Unicode scalars of a line, and the line without them.
    static std::string_view prefix(std::string_view line, int columns);
    static std::string_view dropping(int columns, std::string_view line);

private:
    void shiftKeys(std::size_t from, int amount);

    EditedLines& lines_;
    int firstLine_;
    std::vector<Key> keys_;
    int keyColumn_;
};

}  // namespace corvane
