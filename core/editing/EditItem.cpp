/*
 * Reads and writes the coded form of an item to insert, and holds the out-of-line special members
 * of its type. The YAML and the JSON entry point run the same template, which requires a mapping,
 * reads the kind and then decodes the record under that kind's key. Encoding produces the same
 * layout from the kind of the carried record.
 */
#include "core/editing/EditItem.h"

#include "core/codec/Coding.h"

namespace corvane {

EditItem::EditItem(ConfigPage page) : value(std::move(page)) {}
EditItem::EditItem(ButtonGroup section) : value(std::move(section)) {}
EditItem::EditItem(ButtonConfig button) : value(std::move(button)) {}
EditItem::EditItem(const EditItem& other) = default;
EditItem::EditItem(EditItem&& other) noexcept = default;
EditItem& EditItem::operator=(const EditItem& other) = default;
EditItem& EditItem::operator=(EditItem&& other) noexcept = default;
EditItem::~EditItem() = default;

bool EditItem::operator==(const EditItem&) const = default;

namespace codec {
namespace {

template <class Source>
EditItemKind decodeKind(const Source& source, DecodeContext& context) {
    auto kind = source.member("kind");
    // keyNotFound must not return, because the lines below dereference the member without another
    // test.
    if (!kind) context.keyNotFound("kind");
    DecodeContext::Step step(context, "kind");
    EditItemKind decoded = decodeValue<EditItemKind>(*kind, context);
    // Refused while the step for "kind" is still in scope, so the error belongs to that key and no
    // record is read.
    if (decoded == EditItemKind::chromeRow) context.dataCorrupted(std::string(EditItem::chromeRowDescription));
    return decoded;
}

template <class V, class Source>
V decodeRecordAt(const Source& source, std::string_view key, DecodeContext& context) {
    auto member = source.member(key);
    if (!member) context.keyNotFound(key);
    DecodeContext::Step step(context, key);
    return decodeValue<V>(*member, context);
}

template <class Source>
EditItem decodeItem(const Source& source, DecodeContext& context) {
    source.requireMapping(context);
    switch (decodeKind(source, context)) {
        case EditItemKind::page: return EditItem(decodeRecordAt<ConfigPage>(source, "page", context));
        case EditItemKind::section: return EditItem(decodeRecordAt<ButtonGroup>(source, "section", context));
        case EditItemKind::button: return EditItem(decodeRecordAt<ButtonConfig>(source, "button", context));
        case EditItemKind::chromeRow: break;
    }
    // decodeKind has already refused chromeRow; this call ends the path on which there is no item
    // to return.
    context.dataCorrupted(std::string(EditItem::chromeRowDescription));
}

}  // namespace

EditItem ValueCoder<EditItem>::decode(const YAMLSource& source, DecodeContext& context) {
    return decodeItem(source, context);
}

EditItem ValueCoder<EditItem>::decode(const JSONSource& source, DecodeContext& context) {
    return decodeItem(source, context);
}

JSONValue ValueCoder<EditItem>::encode(const EditItem& item) {
    std::string kind(rawText(item.kind()));
    JSONObject out;
    out.append("kind", JSONValue(kind));
    // The raw text serves as key too, so it has to equal the key literals in decodeItem: a button
    // gives "kind": "button" and then "button".
    out.append(kind, std::visit([](const auto& record) { return encodeValue(record); }, item.value));
    return JSONValue(std::move(out));
}

}  // namespace codec
}  // namespace corvane
