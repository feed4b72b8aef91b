#pragma once

#include "core/deckedit/ConfigYAMLBlockEmitter.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/IndexedText.h"
#include "core/deckedit/internal/EditedLines.h"
#include "core/deckedit/internal/UpdatedItem.h"
#include "core/editing/EditFieldValue.h"
#include "core/editing/EditTarget.h"
#include "core/editing/FieldDescriptor.h"
#include "core/model/ButtonEnums.h"
#include "core/model/PageChrome.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The structural editor's update of one page, section or button: sets, adds and removes single
// keys while every other line stays. The item's field table (the button's for its action)
// decides which settings it may carry, and its order decides where a new key goes: right after
// the nearest earlier setting of the table that the item has, else right after its first key.
// Every field is checked before any line changes.
class ItemFieldUpdate {
public:
    using Fields = std::map<std::string, EditFieldValue>;

    explicit ItemFieldUpdate(const ConfigYAMLBlockEmitter& emitter) : emitter_(emitter) {}

    // The text with the target's fields set (`EditFieldValue::remove()` takes a key out).
    // Throws EditRejection (missing target, unknown or read-only field) and ConfigYAMLEditError.
    DeckText updating(const EditTarget& target, const Fields& fields, const IndexedText& text) const;

    // The field value that stands for a page's chrome: the flag, or the rows' raw values.
    static EditFieldValue fieldValue(const PageChrome& chrome);

private:
    using Item = ConfigYAMLIndex::Item;
    using Key = ConfigYAMLIndex::Key;

    const std::vector<FieldDescriptor>& fieldDescriptors(const Item& item, const Fields& fields,
                                                         const EditedLines& lines) const;
    ButtonAction action(const Item& item, const Fields& fields, const EditedLines& lines) const;
    std::optional<std::string> scalarText(const Key& key, const EditedLines& lines) const;
    static void check(const Fields& fields, const std::vector<FieldDescriptor>& table, const Item& item);

    void settingKey(const std::string& name, const EditFieldValue& value, UpdatedItem& updated, const Item& item,
                    const std::vector<std::string>& order, const std::string& lineEnding) const;
    static std::optional<std::size_t> anchorKeyIndex(std::string_view name, const UpdatedItem& updated,
                                                     const std::vector<std::string>& order);

    const ConfigYAMLBlockEmitter& emitter_;
};

}  // namespace corvane
