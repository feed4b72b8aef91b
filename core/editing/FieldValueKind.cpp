/*
 * Builds the value kinds that carry data and answers lookups on a record's type member. Copies of
 * a `records` kind share their sub-fields and discriminator, which is sound because both are const
 * once built. FieldUpdate reads them back to pick the descriptors for a record.
 */
#include "core/editing/FieldValueKind.h"

#include "core/editing/FieldDescriptor.h"
#include "core/editing/RecordTypeDiscriminator.h"

#include <utility>

namespace corvane {

FieldValueKind FieldValueKind::enumeration(std::vector<EditingChoice> choices) {
    FieldValueKind kind(Case::enumeration);
    kind.choices_ = std::move(choices);
    return kind;
}

FieldValueKind FieldValueKind::choiceSet(std::vector<EditingChoice> choices) {
    FieldValueKind kind(Case::choiceSet);
    kind.choices_ = std::move(choices);
    return kind;
}

FieldValueKind FieldValueKind::records(std::vector<FieldDescriptor> subFields) {
    FieldValueKind kind(Case::records);
    kind.subFields_ = std::make_shared<const std::vector<FieldDescriptor>>(std::move(subFields));
    return kind;
}

FieldValueKind FieldValueKind::records(std::vector<FieldDescriptor> subFields, RecordTypeDiscriminator discriminator) {
    FieldValueKind kind = records(std::move(subFields));
    kind.discriminator_ = std::make_shared<const RecordTypeDiscriminator>(std::move(discriminator));
    return kind;
}

const std::vector<FieldDescriptor>& FieldValueKind::subFields() const {
    // Kinds other than `records` hold a null pointer. The empty vector is static so that the
    // returned reference outlives the call.
    static const std::vector<FieldDescriptor> none;
    return subFields_ ? *subFields_ : none;
}

bool FieldValueKind::operator==(const FieldValueKind& other) const {
    // Comparing the pointers would make equal kinds built separately differ. Two absent
    // discriminators are equal, and one absent against one present is not.
    auto sameDiscriminator = [&] {
        if (!discriminator_ || !other.discriminator_) return !discriminator_ && !other.discriminator_;
        return *discriminator_ == *other.discriminator_;
    };
    return tag_ == other.tag_ && choices_ == other.choices_ && subFields() == other.subFields() && sameDiscriminator();
}

// A missing type member and one that isn't a text give the same empty result.
std::optional<std::string> RecordTypeDiscriminator::type(const EditFieldRecord& record) const {
    auto member = record.find(key);
    if (member == record.end()) return std::nullopt;
    if (const std::string* text = member->second.asText()) return *text;
    return std::nullopt;
}

const std::vector<FieldDescriptor>* RecordTypeDiscriminator::subFields(std::string_view type) const {
    for (const Variant& variant : variants) {
        // The first variant with this type wins, and the pointer leads into `variants`. A known
        // type without extra fields gives an empty vector, which callers must tell apart from the
        // nullptr of an unknown type.
        if (variant.choice.value == type) return &variant.subFields;
    }
    return nullptr;
}

std::vector<EditingChoice> RecordTypeDiscriminator::choices() const {
    std::vector<EditingChoice> result;
    result.reserve(variants.size());
    for (const Variant& variant : variants) result.push_back(variant.choice);
    return result;
}

// Presents the type member as an ordinary required field. What isn't set here keeps the
// FieldDescriptor defaults, such as an authored origin and no numeric range.
FieldDescriptor RecordTypeDiscriminator::descriptor() const {
    return FieldDescriptor{
        .key = key,
        .label = label,
        .kind = FieldValueKind::enumeration(choices()),
        .isRequired = true,
        .help = help,
    };
}

}  // namespace corvane
