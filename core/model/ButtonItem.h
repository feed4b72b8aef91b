#pragma once

#include "core/codec/Record.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/CopyOnWriteList.h"

#include <utility>
#include <variant>

namespace corvane {

// One entry of a page: a button, or a group of buttons. A button is written with its own
// keys flat in the entry object, a group as an object whose single key "group" holds it.
struct ButtonItem {
    std::variant<ButtonConfig, ButtonGroup> value;

    ButtonItem(ButtonConfig button);  // NOLINT(google-explicit-constructor)
    ButtonItem(ButtonGroup group);    // NOLINT(google-explicit-constructor)
    // Defined in ButtonItem.cpp, so that copying an entry compiles once.
    ButtonItem(const ButtonItem& other);
    ButtonItem(ButtonItem&& other) noexcept;
    ButtonItem& operator=(const ButtonItem& other);
    ButtonItem& operator=(ButtonItem&& other) noexcept;
    ~ButtonItem();

    bool isGroup() const { return std::holds_alternative<ButtonGroup>(value); }
    // The payload of the matching case, or nullptr.
    const ButtonConfig* button() const { return std::get_if<ButtonConfig>(&value); }
    ButtonConfig* button() { return std::get_if<ButtonConfig>(&value); }
    const ButtonGroup* group() const { return std::get_if<ButtonGroup>(&value); }
    ButtonGroup* group() { return std::get_if<ButtonGroup>(&value); }

    bool operator==(const ButtonItem&) const;
};

// A page's entries, shared between copies of the page: writing one entry copies that entry
// alone.
using PageEntries = CopyOnWriteList<ButtonItem>;

// Coded once, in ButtonItem.cpp.
template <>
struct codec::ValueCoder<ButtonItem> {
    // An entry holding the key "group" is a group whatever the value there (null fails) and
    // whatever other keys it holds; any other entry is a button.
    static ButtonItem decode(const YAMLSource& source, DecodeContext& context);
    static ButtonItem decode(const JSONSource& source, DecodeContext& context);
    static JSONValue encode(const ButtonItem& item);
};

}  // namespace corvane
