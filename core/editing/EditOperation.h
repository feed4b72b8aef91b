#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/editing/EditDestination.h"
#include "core/editing/EditFieldValue.h"
#include "core/editing/EditItem.h"
#include "core/editing/EditTarget.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane {

// One edit of the phone's deck editor: insert a page, section or button; update the settings
// of a page, section, button or chrome row; move or delete a page, section or button.
//
// JSON: an object whose "op" ("insert", "update", "move", "delete") names the case, with that
// case's keys beside it, all required; keys of other cases are ignored. Written "op" first,
// then the case's keys in the order of the case's members.
struct EditOperation {
    enum class Op { insert, update, move, delete_ };

    struct Insert {
        EditItem item;
        EditDestination destination;
        bool operator==(const Insert&) const = default;
    };
    struct Update {
        EditTarget target;
        // Setting key → new value; `EditFieldValue::remove()` clears the setting.
        std::map<std::string, EditFieldValue> fields;
        bool operator==(const Update&) const = default;
    };
    struct Move {
        EditTarget target;
        EditDestination destination;
        bool operator==(const Move&) const = default;
    };
    struct Delete {
        EditTarget target;
        bool operator==(const Delete&) const = default;
    };

    using Payload = std::variant<Insert, Update, Move, Delete>;
    Payload value;

    static EditOperation insert(EditItem item, EditDestination destination);
    static EditOperation update(EditTarget target, std::map<std::string, EditFieldValue> fields);
    static EditOperation move(EditTarget target, EditDestination destination);
    static EditOperation delete_(EditTarget target);

    // Defined in EditOperation.cpp, so that copying an operation compiles once.
    explicit EditOperation(Payload payload);
    EditOperation(const EditOperation& other);
    EditOperation(EditOperation&& other) noexcept;
    EditOperation& operator=(const EditOperation& other);
    EditOperation& operator=(EditOperation&& other) noexcept;
    ~EditOperation();

    Op op() const { return static_cast<Op>(value.index()); }

    bool operator==(const EditOperation&) const;
};

template <>
struct codec::EnumTraits<EditOperation::Op> {
    static constexpr std::string_view typeName = "Op";
    static constexpr std::array cases = {
        std::pair{EditOperation::Op::insert, std::string_view("insert")},
        std::pair{EditOperation::Op::update, std::string_view("update")},
        std::pair{EditOperation::Op::move, std::string_view("move")},
        std::pair{EditOperation::Op::delete_, std::string_view("delete")},
    };
};

// Coded once, in EditOperation.cpp. Only the keys of the case that "op" names are read; any
// other key is ignored. Written "op" first, then the case's keys.
template <>
struct codec::ValueCoder<EditOperation> {
    static EditOperation decode(const YAMLSource& source, DecodeContext& context);
    static EditOperation decode(const JSONSource& source, DecodeContext& context);
    static JSONValue encode(const EditOperation& operation);
};

}  // namespace corvane
