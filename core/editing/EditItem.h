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

    EditItem(ConfigPage page) : value(std::move(page)) {}         // NOLINT(google-explicit-constructor)
    EditItem(ButtonGroup section) : value(std::move(section)) {}  // NOLINT(google-explicit-constructor)
    EditItem(ButtonConfig button) : value(std::move(button)) {}   // NOLINT(google-explicit-constructor)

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

    bool operator==(const EditItem&) const = default;

    static constexpr std::string_view chromeRowDescription = "A chrome row is a target only; it can't be inserted";
};

template <>
struct codec::ValueCoder<EditItem> {
    // Reads "kind" first and then only the record under that kind's key.
    template <class Source>
    static EditItem decode(const Source& source, DecodeContext& context) {
        source.requireMapping(context);
        EditItemKind kind = decodeKind(source, context);
        switch (kind) {
            case EditItemKind::page: return EditItem(decodeRecordAt<ConfigPage>(source, "page", context));
            case EditItemKind::section: return EditItem(decodeRecordAt<ButtonGroup>(source, "section", context));
            case EditItemKind::button: return EditItem(decodeRecordAt<ButtonConfig>(source, "button", context));
            case EditItemKind::chromeRow: break;
        }
        context.dataCorrupted(std::string(EditItem::chromeRowDescription));
    }

    static JSONValue encode(const EditItem& item) {
        std::string kind(rawText(item.kind()));
        JSONObject out;
        out.append("kind", JSONValue(kind));
        out.append(kind, std::visit([](const auto& record) { return encodeValue(record); }, item.value));
        return JSONValue(std::move(out));
    }

private:
    template <class Source>
    static EditItemKind decodeKind(const Source& source, DecodeContext& context) {
        auto kind = source.member("kind");
        if (!kind) context.keyNotFound("kind");
        DecodeContext::Step step(context, "kind");
        EditItemKind decoded = decodeValue<EditItemKind>(*kind, context);
        if (decoded == EditItemKind::chromeRow) context.dataCorrupted(std::string(EditItem::chromeRowDescription));
        return decoded;
    }

    template <class V, class Source>
    static V decodeRecordAt(const Source& source, std::string_view key, DecodeContext& context) {
        auto member = source.member(key);
        if (!member) context.keyNotFound(key);
        DecodeContext::Step step(context, key);
        return decodeValue<V>(*member, context);
    }
};

}  // namespace corvane
