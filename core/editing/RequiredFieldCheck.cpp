/*
 * Lists the required settings a record lacks by encoding it to JSON and looking up each required
 * row's key. The public overloads pick the field tables for their record type and hand them to the
 * shared template, which refuses a record whose encoding cannot be judged before it looks at a
 * single row.
 */
#include "core/editing/RequiredFieldCheck.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/editing/ButtonActionFieldDescriptors.h"
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/FieldUpdate.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"

#include <string_view>

namespace corvane::RequiredFieldCheck {
namespace {

// Takes a pointer so that an absent key, passed as nullptr, counts the same as a null value.
bool isMissing(const JSONValue* value) {
    if (value == nullptr || value->isNull()) return true;
    if (value->isString()) return FieldUpdate::isBlank(value->asString());
    if (value->isArray()) return value->asArray().empty();
    return false;
}

template <class Record>
std::expected<std::vector<std::string>, EncodingError> missingKeys(const std::vector<FieldDescriptor>& descriptors,
                                                                   const Record& record, std::string_view typeName) {
    JSONValue encoded = codec::encodeJSON(record);
    // The whole encoding is tested, so an infinite number in an optional setting also fails the
    // record.
    if (!isWritableAsJSON(encoded)) {
        return std::unexpected(EncodingError{std::string(typeName) + " holds a number that is not finite"});
    }
    const JSONObject* object = encoded.objectValue();
    if (object == nullptr) {
        return std::unexpected(EncodingError{std::string(typeName) + " did not encode as a keyed object"});
    }
    std::vector<std::string> missing;
    for (const FieldDescriptor& descriptor : descriptors) {
        if (descriptor.isRequired && isMissing(object->find(descriptor.key))) missing.push_back(descriptor.key);
    }
    return missing;
}

}  // namespace

std::expected<std::vector<std::string>, EncodingError> missingKeys(const ButtonConfig& button) {
    // A local copy, so that the action's rows can be appended without changing the common table. A
    // key required in both would be listed twice when missing.
    std::vector<FieldDescriptor> descriptors = ButtonFieldDescriptors::commonFields();
    auto actionFields = ButtonActionFieldDescriptors::fields(button.resolvedAction(), true);
    descriptors.insert(descriptors.end(), actionFields.begin(), actionFields.end());
    return missingKeys(descriptors, button, "ButtonConfig");
}

std::expected<std::vector<std::string>, EncodingError> missingKeys(const ButtonGroup& section) {
    return missingKeys(SectionFieldDescriptors::fields(), section, "ButtonGroup");
}

std::expected<std::vector<std::string>, EncodingError> missingKeys(const ConfigPage& page) {
    return missingKeys(PageFieldDescriptors::fields(), page, "ConfigPage");
}

}  // namespace corvane::RequiredFieldCheck
