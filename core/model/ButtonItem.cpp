/*
 * Tells groups from buttons when a page entry is decoded, and restores the same shape when it is
 * encoded. The YAML and JSON decoders both forward to one template, so the two formats cannot
 * drift apart in how they choose the case.
 */
#include "core/model/ButtonItem.h"

#include "core/codec/Coding.h"

namespace corvane {

ButtonItem::ButtonItem(ButtonConfig button) : value(std::move(button)) {}
ButtonItem::ButtonItem(ButtonGroup group) : value(std::move(group)) {}
ButtonItem::ButtonItem(const ButtonItem& other) = default;
ButtonItem::ButtonItem(ButtonItem&& other) noexcept = default;
ButtonItem& ButtonItem::operator=(const ButtonItem& other) = default;
ButtonItem& ButtonItem::operator=(ButtonItem&& other) noexcept = default;
ButtonItem::~ButtonItem() = default;

bool ButtonItem::operator==(const ButtonItem&) const = default;

namespace codec {
namespace {

template <class Source>
ButtonItem decodeEntry(const Source& source, DecodeContext& context) {
    source.requireMapping(context);
    if (auto group = source.member("group")) {
        // Stays in scope until the return expression has been evaluated, so it spans the whole
        // decoding of the group.
        DecodeContext::Step step(context, "group");
        return ButtonItem(decodeValue<ButtonGroup>(*group, context));
    }
    return ButtonItem(decodeValue<ButtonConfig>(source, context));
}

}  // namespace

ButtonItem ValueCoder<ButtonItem>::decode(const YAMLSource& source, DecodeContext& context) {
    return decodeEntry(source, context);
}

ButtonItem ValueCoder<ButtonItem>::decode(const JSONSource& source, DecodeContext& context) {
    return decodeEntry(source, context);
}

JSONValue ValueCoder<ButtonItem>::encode(const ButtonItem& item) {
    if (const ButtonGroup* group = item.group()) {
        JSONObject out;
        out.append("group", encodeValue(*group));
        return JSONValue(std::move(out));
    }
    // The variant has just two cases, so an item without a group holds a button and the pointer
    // isn't null.
    return encodeValue(*item.button());
}

}  // namespace codec
}  // namespace corvane
