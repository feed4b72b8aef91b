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

    std::variant<Insert, Update, Move, Delete> value;

    static EditOperation insert(EditItem item, EditDestination destination) {
        return {Insert{std::move(item), std::move(destination)}};
    }
    static EditOperation update(EditTarget target, std::map<std::string, EditFieldValue> fields) {
        return {Update{std::move(target), std::move(fields)}};
    }
    static EditOperation move(EditTarget target, EditDestination destination) {
        return {Move{std::move(target), std::move(destination)}};
    }
    static EditOperation delete_(EditTarget target) { return {Delete{std::move(target)}}; }

    Op op() const { return static_cast<Op>(value.index()); }

    bool operator==(const EditOperation&) const = default;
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

template <>
struct codec::ValueCoder<EditOperation> {
    template <class Source>
    static EditOperation decode(const Source& source, DecodeContext& context) {
        source.requireMapping(context);
        auto op = source.member("op");
        if (!op) context.keyNotFound("op");
        EditOperation::Op kind;
        {
            DecodeContext::Step step(context, "op");
            kind = decodeValue<EditOperation::Op>(*op, context);
        }
        // Only the keys of the named case are read; any other key is ignored.
        switch (kind) {
            case EditOperation::Op::insert: {
                auto item = member<EditItem>(source, "item", context);
                return EditOperation::insert(std::move(item), member<EditDestination>(source, "destination", context));
            }
            case EditOperation::Op::update: {
                auto target = member<EditTarget>(source, "target", context);
                return EditOperation::update(std::move(target),
                                             member<std::map<std::string, EditFieldValue>>(source, "fields", context));
            }
            case EditOperation::Op::move: {
                auto target = member<EditTarget>(source, "target", context);
                return EditOperation::move(std::move(target), member<EditDestination>(source, "destination", context));
            }
            case EditOperation::Op::delete_:
                return EditOperation::delete_(member<EditTarget>(source, "target", context));
        }
        context.dataCorrupted("Unknown edit operation");
    }

    // "op" first, then the case's keys.
    static JSONValue encode(const EditOperation& operation) {
        struct Members {
            JSONObject& out;
            void operator()(const EditOperation::Insert& insert) const {
                out.append("item", encodeValue(insert.item));
                out.append("destination", encodeValue(insert.destination));
            }
            void operator()(const EditOperation::Update& update) const {
                out.append("target", encodeValue(update.target));
                out.append("fields", encodeValue(update.fields));
            }
            void operator()(const EditOperation::Move& move) const {
                out.append("target", encodeValue(move.target));
                out.append("destination", encodeValue(move.destination));
            }
            void operator()(const EditOperation::Delete& deletion) const {
                out.append("target", encodeValue(deletion.target));
            }
        };
        JSONObject out;
        out.append("op", encodeValue(operation.op()));
        std::visit(Members{out}, operation.value);
        return JSONValue(std::move(out));
    }

private:
    template <class V, class Source>
    static V member(const Source& source, std::string_view key, DecodeContext& context) {
        auto value = source.member(key);
        if (!value) context.keyNotFound(key);
        DecodeContext::Step step(context, key);
        return decodeValue<V>(*value, context);
    }
};

}  // namespace corvane
