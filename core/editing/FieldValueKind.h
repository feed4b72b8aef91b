#pragma once

// What values a field takes. A list-of-records kind nests field descriptors, which hold a
// kind themselves, so the nested descriptors and the discriminator are held through shared,
// immutable pointers to types this header only declares: code that reads them includes
// FieldDescriptor.h or RecordTypeDiscriminator.h.

#include "core/editing/EditFieldValue.h"
#include "core/editing/EditingChoice.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct FieldDescriptor;
struct RecordTypeDiscriminator;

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
    static FieldValueKind records(std::vector<FieldDescriptor> subFields);
    static FieldValueKind records(std::vector<FieldDescriptor> subFields, RecordTypeDiscriminator discriminator);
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
    const std::vector<FieldDescriptor>& subFields() const;
    // The discriminator of `records`; nullptr when it has none.
    const RecordTypeDiscriminator* discriminator() const { return discriminator_.get(); }

    // Compares the nested descriptors and discriminators by value.
    bool operator==(const FieldValueKind& other) const;

private:
    explicit FieldValueKind(Case tag) : tag_(tag) {}

    Case tag_;
    std::vector<EditingChoice> choices_{};
    std::shared_ptr<const std::vector<FieldDescriptor>> subFields_;
    std::shared_ptr<const RecordTypeDiscriminator> discriminator_;
};

}  // namespace corvane
