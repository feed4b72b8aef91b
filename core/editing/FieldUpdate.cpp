/*
 * Judges edited values against field descriptors and turns accepted ones into changes of a JSON
 * object. For an update, `checkedChanges` finds the descriptor of a key and runs `check`, which
 * tests read-only fields, then kind and range, then reserved names; `applyChange` later writes the
 * members one at a time. Lists of records lead from `accepts` through `acceptsRecord` back to
 * `accepts` for their members. No state is kept between calls, but a `Change` only points at its
 * descriptor and value, so the caller's table and map must outlive it.
 */
#include "core/editing/FieldUpdate.h"

#include "core/editing/IdentityRules.h"
#include "core/editing/RecordTypeDiscriminator.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <ranges>

namespace corvane::FieldUpdate {
namespace {

using Case = FieldValueKind::Case;

// The comparison is exact and case-sensitive, and looks at the value, not the label. An empty list
// of choices accepts no text.
bool isChoice(const std::string& text, const std::vector<EditingChoice>& choices) {
    return std::ranges::any_of(choices, [&](const EditingChoice& choice) { return choice.value == text; });
}

// The first match wins when a key occurs twice. The pointer leads into `descriptors`, so it is
// good only while that vector lives unchanged.
const FieldDescriptor* firstDescriptor(std::string_view key, const std::vector<FieldDescriptor>& descriptors) {
    auto found = std::ranges::find(descriptors, key, &FieldDescriptor::key);
    return found == descriptors.end() ? nullptr : &*found;
}

// The record test: required members present (texts not blank), and every member a single
// value that its descriptor accepts.
bool acceptsRecord(const EditFieldRecord& record, const std::vector<FieldDescriptor>& subFields) {
    // This pass walks the descriptors, because a missing member can't be noticed by walking the
    // record. A required member that isn't a text only has to be present here; its type is judged
    // below.
    for (const FieldDescriptor& descriptor : subFields) {
        if (!descriptor.isRequired) continue;
        auto member = record.find(descriptor.key);
        if (member == record.end()) return false;
        if (const std::string* text = member->second.asText(); text != nullptr && isBlank(*text)) return false;
    }
    // This pass walks the record, so a key without a descriptor is refused, while an optional
    // member may simply be absent.
    return std::ranges::all_of(record, [&](const auto& member) {
        const auto& [key, value] = member;
        if (!value.isSingleValue()) return false;
        const FieldDescriptor* descriptor = firstDescriptor(key, subFields);
        return descriptor != nullptr && accepts(value, descriptor->kind) && withinRange(value, *descriptor);
    });
}

bool acceptsTypedRecord(const EditFieldRecord& record, const std::vector<FieldDescriptor>& subFields,
                        const RecordTypeDiscriminator& discriminator) {
    if (record.empty()) return false;
    auto typeMember = record.find(discriminator.key);
    if (typeMember == record.end() || typeMember->second.asText() == nullptr) return false;
    // The type text selects the variant whose extra sub-fields apply; a type that no variant names
    // refuses the record.
    const std::vector<FieldDescriptor>* variantFields = discriminator.subFields(*typeMember->second.asText());
    if (variantFields == nullptr) return false;
    // The type member has been judged by now. It is removed from a copy because `acceptsRecord`
    // refuses a key that has no descriptor.
    EditFieldRecord members = record;
    members.erase(discriminator.key);
    std::vector<FieldDescriptor> descriptors = subFields;
    // Common sub-fields come first, so if a variant repeats one of their keys, `firstDescriptor`
    // judges the value by the common one. A requirement set by either still counts.
    descriptors.insert(descriptors.end(), variantFields->begin(), variantFields->end());
    return acceptsRecord(members, descriptors);
}

bool acceptsRecords(const EditFieldValue::Records& records, const std::vector<FieldDescriptor>& subFields,
                    const RecordTypeDiscriminator* discriminator) {
    // An empty list passes, with or without a discriminator.
    return std::ranges::all_of(records, [&](const EditFieldRecord& record) {
        return discriminator ? acceptsTypedRecord(record, subFields, *discriminator) : acceptsRecord(record, subFields);
    });
}

// Integers and floating-point numbers share one range test this way. Nothing is returned for other
// values, which `withinRange` then lets through.
std::optional<double> numericValue(const EditFieldValue& value) {
    if (const std::int64_t* integer = value.asInteger()) return static_cast<double>(*integer);
    if (const double* number = value.asNumber()) return *number;
    return std::nullopt;
}

}  // namespace

// U8_NEXT moves `offset` past one code point and yields a negative value for ill-formed UTF-8, so
// broken bytes count as content, not as white space. An empty text is blank.
bool isBlank(std::string_view text) {
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        UChar32 codePoint = 0;
        U8_NEXT(text.data(), offset, length, codePoint);
        if (codePoint < 0 || !u_isUWhiteSpace(codePoint)) return false;
    }
    return true;
}

bool accepts(const EditFieldValue& value, const FieldValueKind& kind) {
    if (value.isRemove()) return true;
    switch (kind.tag()) {
        case Case::enumeration: return value.asText() != nullptr && isChoice(*value.asText(), kind.choices());
        case Case::choiceSet:
            return value.asStrings() != nullptr &&
                   std::ranges::all_of(*value.asStrings(),
                                       [&](const std::string& text) { return isChoice(text, kind.choices()); });
        case Case::records:
            // An empty list may arrive as a list of texts, since it has no element to show its
            // type. It is taken as "no records"; a list with even one text is refused.
            if (const auto* strings = value.asStrings()) return strings->empty();
            return value.asRecords() != nullptr &&
                   acceptsRecords(*value.asRecords(), kind.subFields(), kind.discriminator());
        // For these kinds only the type is tested: a colour or keystroke that is any text passes
        // here, and its form is left to the record's decoder in `updated`.
        case Case::text:
        case Case::multilineText:
        case Case::sfSymbol:
        case Case::color:
        case Case::app:
        case Case::urlPattern:
        case Case::keystroke:
        case Case::buttonReference: return value.asText() != nullptr;
        case Case::bool_: return value.asBool() != nullptr;
        case Case::integer: return value.asInteger() != nullptr;
        // A whole number may arrive as an integer, so 2 fits a number field. The reverse doesn't
        // hold: a value held as the number 2.0 doesn't fit an integer field.
        case Case::number: return value.asNumber() != nullptr || value.asInteger() != nullptr;
        case Case::map: return value.asMap() != nullptr;
        case Case::list: return false;
    }
    return false;
}

bool withinRange(const EditFieldValue& value, const FieldDescriptor& descriptor) {
    // Without a range, or for a value that isn't a number, there is nothing to compare. A NaN in a
    // field without a range therefore passes here and is stopped by `applyChange`.
    auto number = numericValue(value);
    if (!descriptor.numericRange || !number) return true;
    const NumericRange& range = *descriptor.numericRange;
    // NaN compares false with both bounds, so without this line it would count as inside the
    // range.
    if (std::isnan(*number)) return false;
    // Sentinels are tried before the bounds because they may lie outside them. With a range of 0
    // to 10 and the sentinel -1, the values -1 and 10 pass, while -2 and 11 are refused.
    if (std::ranges::find(range.sentinels, *number) != range.sentinels.end()) return true;
    if (range.minimum && *number < *range.minimum) return false;
    if (range.maximum && *number > *range.maximum) return false;
    return true;
}

bool accepts(const EditFieldValue& value, const FieldDescriptor& descriptor) {
    return accepts(value, descriptor.kind) && withinRange(value, descriptor);
}

std::expected<void, EditRejection> check(const EditFieldValue& value, const FieldDescriptor& descriptor,
                                         const std::string& targetId) {
    // This comes before `accepts`, which lets a removal through for any kind; in the other order,
    // a removal could reach the id or a host-derived field.
    if (descriptor.key == "id" || descriptor.origin == FieldOrigin::hostDerived ||
        descriptor.kind.tag() == Case::list) {
        return std::unexpected(EditRejection::readOnlyField(descriptor.label, targetId));
    }
    if (!accepts(value, descriptor)) return std::unexpected(EditRejection::invalidValue(descriptor.label, targetId));
    return IdentityRules::refuseReservedMetadataNames(value, descriptor, targetId);
}

// Only records are built by hand, so that removals inside them can be dropped by the recursive
// call; other values use their own conversion. A record whose members are all removals becomes an
// empty object.
std::optional<JSONValue> jsonValue(const EditFieldValue& value) {
    if (value.isRemove()) return std::nullopt;
    const EditFieldValue::Records* records = value.asRecords();
    if (records == nullptr) return value.toJSON();
    JSONArray array;
    array.reserve(records->size());
    for (const EditFieldRecord& record : *records) {
        JSONObject object;
        for (const auto& [key, member] : record) {
            if (auto memberValue = jsonValue(member)) object.append(key, std::move(*memberValue));
        }
        array.push_back(JSONValue(std::move(object)));
    }
    return JSONValue(std::move(array));
}

namespace detail {

std::expected<std::vector<Change>, EditRejection> checkedChanges(EditItemKind kind, const std::string& id,
                                                                 const std::vector<FieldDescriptor>& descriptors,
                                                                 const Changes& fields) {
    std::vector<Change> changes;
    changes.reserve(fields.size());
    // The map iterates its keys in ascending code-point order.
    for (const auto& [key, value] : fields) {
        // One bad key refuses the whole update before anything has been encoded or changed.
        const FieldDescriptor* descriptor = firstDescriptor(key, descriptors);
        if (descriptor == nullptr) return std::unexpected(EditRejection::unknownField(key, kind, id));
        if (auto checked = check(value, *descriptor, id); !checked) return std::unexpected(std::move(checked.error()));
        changes.push_back({descriptor, &value});
    }
    return changes;
}

std::expected<void, EditRejection> applyChange(JSONObject& object, const Change& change, const std::string& id) {
    auto member = jsonValue(*change.value);
    if (!member) {
        object.erase(change.descriptor->key);
        return {};
    }
    // The test comes before `set`, so a refused value leaves the object as it was. It catches
    // infinity, which passes `withinRange` when the field has no bound on that side.
    if (!isWritableAsJSON(*member)) return std::unexpected(EditRejection::invalidValue(change.descriptor->label, id));
    object.set(change.descriptor->key, std::move(*member));
    return {};
}

}  // namespace detail
}  // namespace corvane::FieldUpdate
