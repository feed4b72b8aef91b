#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/editing/EditItemKind.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ConfigPage.h"

#include <string>
#include <utility>
#include <variant>

namespace corvane {

// A complete new item of an insert operation: a page, a section (a button group) or a
// button. A chrome row is never inserted, so it has no case here.
//
// JSON: {"kind": "page", "page": {…}}, {"kind": "section", "section": {…}} (the group record
// itself, not the page-entry form under "group") or {"kind": "button", "button": {…}}.
struct EditItem {
    std::variant<ConfigPage, ButtonGroup, ButtonConfig> value;

    EditItem(ConfigPage page);      // NOLINT(google-explicit-constructor)
    EditItem(ButtonGroup section);  // NOLINT(google-explicit-constructor)
    EditItem(ButtonConfig button);  // NOLINT(google-explicit-constructor)
    // Defined in EditItem.cpp, so that copying an item compiles once.
    EditItem(const EditItem& other);
    EditItem(EditItem&& other) noexcept;
    EditItem& operator=(const EditItem& other);
    EditItem& operator=(EditItem&& other) noexcept;
    ~EditItem();

    EditItemKind kind() const {
        if (page() != nullptr) return EditItemKind::page;
        if (section() != nullptr) return EditItemKind::section;
        return EditItemKind::button;
    }
    // The id of the carried record.
    const std::string& id() const {
        return std::visit([](const auto& record) -> const std::string& { return record.id; }, value);
    }

    // The payload of the matching case, or nullptr.
    const ConfigPage* page() const { return std::get_if<ConfigPage>(&value); }
    const ButtonGroup* section() const { return std::get_if<ButtonGroup>(&value); }
    const ButtonConfig* button() const { return std::get_if<ButtonConfig>(&value); }

    bool operator==(const EditItem&) const;

    static constexpr std::string_view chromeRowDescription = "A chrome row is a target only; it can't be inserted";
};

// Coded once, in EditItem.cpp. Reads "kind" first and then only the record under that
// kind's key.
template <>
struct codec::ValueCoder<EditItem> {
    static EditItem decode(const YAMLSource& source, DecodeContext& context);
    static EditItem decode(const JSONSource& source, DecodeContext& context);
    static JSONValue encode(const EditItem& item);
};

}  // namespace corvane
