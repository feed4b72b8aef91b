#pragma once

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/editing/EditFieldValue.h"
#include "core/editing/EditItemKind.h"
#include "core/editing/EditRejection.h"
#include "core/editing/FieldDescriptor.h"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Field changes of an update operation, made by re-encoding: the item is encoded to a JSON
// object by key, the changed members are set or removed, and the object is decoded again,
// so the record's own decoder stays the final judge of what is valid.
namespace corvane::FieldUpdate {

using Changes = std::map<std::string, EditFieldValue>;

// Whether `value` fits the descriptor's kind and numeric range. A removal fits every field.
bool accepts(const EditFieldValue& value, const FieldDescriptor& descriptor);
bool accepts(const EditFieldValue& value, const FieldValueKind& kind);
bool withinRange(const EditFieldValue& value, const FieldDescriptor& descriptor);

// Whether `value` may be written to the field: not the id, not host-derived, not a list, a
// value the field accepts, and no reserved metadata name.
std::expected<void, EditRejection> check(const EditFieldValue& value, const FieldDescriptor& descriptor,
                                         const std::string& targetId);

// True when the text is empty once white space and line breaks (Unicode) are trimmed.
bool isBlank(std::string_view text);

// The JSON member value of a field value; nothing for a removal. Members of a record whose
// value is a removal are left out.
std::optional<JSONValue> jsonValue(const EditFieldValue& value);

namespace detail {

struct Change {
    const FieldDescriptor* descriptor;
    const EditFieldValue* value;
};

// Checks every key in ascending order against its descriptor; the first key that fails
// decides the refusal.
std::expected<std::vector<Change>, EditRejection> checkedChanges(EditItemKind kind, const std::string& id,
                                                                 const std::vector<FieldDescriptor>& descriptors,
                                                                 const Changes& fields);

// Sets or removes the change's member; refuses a value that cannot be written as JSON text
// (a non-finite number).
std::expected<void, EditRejection> applyChange(JSONObject& object, const Change& change, const std::string& id);

}  // namespace detail

// `item` with the changes applied, or the first refusal. `kind` and `id` name the item in
// refusals; `descriptors` is the item's field table.
template <class Record>
std::expected<Record, EditRejection> updated(const Record& item, EditItemKind kind, const std::string& id,
                                             const std::vector<FieldDescriptor>& descriptors, const Changes& fields) {
    auto changes = detail::checkedChanges(kind, id, descriptors, fields);
    if (!changes) return std::unexpected(std::move(changes.error()));

    JSONValue encoded = codec::encodeJSON(item);
    if (!encoded.isObject() || !isWritableAsJSON(encoded)) {
        return std::unexpected(EditRejection::checkFailed(id));
    }
    if (changes->empty()) return item;

    // Each decode tests the changes made up to that key; the object is never rebuilt from an
    // intermediate decode.
    JSONObject& object = encoded.asObject();
    std::optional<Record> result;
    for (const detail::Change& change : *changes) {
        if (auto applied = detail::applyChange(object, change, id); !applied) {
            return std::unexpected(std::move(applied.error()));
        }
        auto decoded = codec::decodeJSON<Record>(encoded);
        if (!decoded) return std::unexpected(EditRejection::invalidValue(change.descriptor->label, id));
        result = std::move(*decoded);
    }
    return std::move(*result);
}

}  // namespace corvane::FieldUpdate
