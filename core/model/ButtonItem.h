#pragma once

#include "core/codec/Record.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"

#include <utility>
#include <variant>

namespace corvane {

// One entry of a page: a button, or a group of buttons. A button is written with its own
// keys flat in the entry object, a group as an object whose single key "group" holds it.
struct ButtonItem {
    std::variant<ButtonConfig, ButtonGroup> value;

    ButtonItem(ButtonConfig button) : value(std::move(button)) {}  // NOLINT(google-explicit-constructor)
    ButtonItem(ButtonGroup group) : value(std::move(group)) {}     // NOLINT(google-explicit-constructor)

    bool isGroup() const { return std::holds_alternative<ButtonGroup>(value); }
    // The payload of the matching case, or nullptr.
    const ButtonConfig* button() const { return std::get_if<ButtonConfig>(&value); }
    ButtonConfig* button() { return std::get_if<ButtonConfig>(&value); }
    const ButtonGroup* group() const { return std::get_if<ButtonGroup>(&value); }
    ButtonGroup* group() { return std::get_if<ButtonGroup>(&value); }

    bool operator==(const ButtonItem&) const = default;
};

template <>
struct codec::ValueCoder<ButtonItem> {
    // An entry holding the key "group" is a group whatever the value there (null fails) and
    // whatever other keys it holds; any other entry is a button.
    template <class Source>
    static ButtonItem decode(const Source& source, DecodeContext& context) {
        source.requireMapping(context);
        if (auto group = source.member("group")) {
            DecodeContext::Step step(context, "group");
            return ButtonItem(decodeValue<ButtonGroup>(*group, context));
        }
        return ButtonItem(decodeValue<ButtonConfig>(source, context));
    }

    static JSONValue encode(const ButtonItem& item) {
        if (const ButtonGroup* group = item.group()) {
            JSONObject out;
            out.append("group", encodeValue(*group));
            return JSONValue(std::move(out));
        }
        return encodeValue(*item.button());
    }
};

}  // namespace corvane
