#pragma once

#include "core/editing/EditFieldValue.h"
#include "core/editing/EditingChoice.h"
#include "core/editing/FieldDescriptor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The member of a record that selects the record's type, for records that come in several
// types (triggers), and the members each type carries besides it.
struct RecordTypeDiscriminator {
    struct Variant {
        // `value` is the type name, `label` its display name.
        EditingChoice choice{};
        // The members records of this type carry besides the type member; may be empty.
        std::vector<FieldDescriptor> subFields{};

        bool operator==(const Variant&) const = default;
    };

    // The member name ("type" for triggers).
    std::string key{};
    std::string label{};
    std::string help{};
    std::vector<Variant> variants{};
    // The type given to a record that an editor adds.
    std::string newRecordType{};

    // The record's type: its member named `key` when that holds a text; nothing when the
    // member is absent or holds any other kind of value.
    std::optional<std::string> type(const EditFieldRecord& record) const;
    // The sub-fields of the first variant whose type name equals `type` exactly; nullptr when
    // no variant matches. Points into this discriminator.
    const std::vector<FieldDescriptor>* subFields(std::string_view type) const;
    // The variants' choices, in variant order.
    std::vector<EditingChoice> choices() const;
    // The type member itself as a required, authored enumeration of `choices()`.
    FieldDescriptor descriptor() const;

    bool operator==(const RecordTypeDiscriminator&) const = default;
};

}  // namespace corvane
