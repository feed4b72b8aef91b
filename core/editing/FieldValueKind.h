#pragma once

// What values a field takes (FieldValueKind) and, for list-of-records fields whose records
// come in several types, which member selects a record's type (RecordTypeDiscriminator).
// Both nest field descriptors, so this header and FieldDescriptor.h include each other;
// either may be included first.

#include "core/editing/EditFieldValue.h"
#include "core/editing/EditingChoice.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct FieldDescriptor;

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

// What values a field takes. `enumeration` and `choiceSet` carry their choices, `records`
// its sub-fields and optional discriminator; the other kinds carry nothing.
class FieldValueKind {
public:
    enum class Case {
        // One text equal to the `value` of one of the choices.
        enumeration,
        // A list of texts, each the `value` of a choice.
        choiceSet,
        // A list of records, each described by the sub-fields and, with a discriminator, by
        // the sub-fields of the variant its type member names.
        records,
        text,
        multilineText,
        bool_,
        integer,
        number,
        sfSymbol,
        // A colour text as the deck stores colours.
        color,
        // An application bundle identifier of the Mac.
        app,
        urlPattern,
        // A key combination such as "cmd+z".
        keystroke,
        // The id of a button of the deck.
        buttonReference,
        // Structured entries the host or an integration fills; shown, never edited.
        list,
        // A mapping from text to text.
        map,
    };

    static FieldValueKind enumeration(std::vector<EditingChoice> choices);
    static FieldValueKind choiceSet(std::vector<EditingChoice> choices);
    static FieldValueKind records(std::vector<FieldDescriptor> subFields,
                                  std::optional<RecordTypeDiscriminator> discriminator = std::nullopt);
    static FieldValueKind text() { return FieldValueKind(Case::text); }
    static FieldValueKind multilineText() { return FieldValueKind(Case::multilineText); }
    static FieldValueKind bool_() { return FieldValueKind(Case::bool_); }
    static FieldValueKind integer() { return FieldValueKind(Case::integer); }
    static FieldValueKind number() { return FieldValueKind(Case::number); }
    static FieldValueKind sfSymbol() { return FieldValueKind(Case::sfSymbol); }
    static FieldValueKind color() { return FieldValueKind(Case::color); }
    static FieldValueKind app() { return FieldValueKind(Case::app); }
    static FieldValueKind urlPattern() { return FieldValueKind(Case::urlPattern); }
    static FieldValueKind keystroke() { return FieldValueKind(Case::keystroke); }
    static FieldValueKind buttonReference() { return FieldValueKind(Case::buttonReference); }
    static FieldValueKind list() { return FieldValueKind(Case::list); }
    static FieldValueKind map() { return FieldValueKind(Case::map); }

    Case tag() const { return tag_; }

    // The choices of an `enumeration` or a `choiceSet`; empty for every other kind.
    const std::vector<EditingChoice>& choices() const { return choices_; }
    // The sub-fields of `records`; empty for every other kind.
    const std::vector<FieldDescriptor>& subFields() const { return subFields_; }
    // The discriminator of `records`, when it has one.
    const std::optional<RecordTypeDiscriminator>& discriminator() const { return discriminator_; }

    bool operator==(const FieldValueKind&) const = default;

private:
    explicit FieldValueKind(Case tag) : tag_(tag) {}

    Case tag_;
    std::vector<EditingChoice> choices_{};
    std::vector<FieldDescriptor> subFields_{};
    std::optional<RecordTypeDiscriminator> discriminator_{};
};

}  // namespace corvane

#include "core/editing/FieldDescriptor.h"
