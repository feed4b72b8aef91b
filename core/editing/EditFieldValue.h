#pragma once

#include "core/codec/Coding.h"
#include "core/codec/Record.h"

#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

struct EditFieldValue;

// One record of a `records` value: member name → value. In a decoded value every member is
// one of the four single values; a value built in memory may hold anything.
using EditFieldRecord = std::map<std::string, EditFieldValue>;

// The new value of one setting in an update operation. Travels as a single JSON value:
// text → string, bool → boolean, integer and number → number, strings → array of strings,
// map → object of strings, records → array of objects, remove → null (clears the setting).
struct EditFieldValue {
    struct Remove {
        bool operator==(const Remove&) const = default;
    };
    using Strings = std::vector<std::string>;
    using StringMap = std::map<std::string, std::string>;
    using Records = std::vector<EditFieldRecord>;
    // In case order: text, bool, integer, number, strings, map, records, remove.
    using Payload = std::variant<std::string, bool, std::int64_t, double, Strings, StringMap, Records, Remove>;

    Payload payload = Remove{};

    static EditFieldValue text(std::string value) {
        return {Payload(std::in_place_type<std::string>, std::move(value))};
    }
    static EditFieldValue boolean(bool value) { return {Payload(std::in_place_type<bool>, value)}; }
    static EditFieldValue integer(std::int64_t value) { return {Payload(std::in_place_type<std::int64_t>, value)}; }
    static EditFieldValue number(double value) { return {Payload(std::in_place_type<double>, value)}; }
    static EditFieldValue strings(Strings value) { return {Payload(std::in_place_type<Strings>, std::move(value))}; }
    static EditFieldValue map(StringMap value) { return {Payload(std::in_place_type<StringMap>, std::move(value))}; }
    static EditFieldValue records(Records value) { return {Payload(std::in_place_type<Records>, std::move(value))}; }
    static EditFieldValue remove() { return {}; }

    // The payload of the matching case, or nullptr.
    const std::string* asText() const { return std::get_if<std::string>(&payload); }
    const bool* asBool() const { return std::get_if<bool>(&payload); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&payload); }
    const double* asNumber() const { return std::get_if<double>(&payload); }
    const Strings* asStrings() const { return std::get_if<Strings>(&payload); }
    const StringMap* asMap() const { return std::get_if<StringMap>(&payload); }
    const Records* asRecords() const { return std::get_if<Records>(&payload); }
    bool isRemove() const { return std::holds_alternative<Remove>(payload); }

    // True for text, bool, integer and number.
    bool isSingleValue() const { return payload.index() <= 3; }

    // Same case and equal payloads: an integer 1 never equals a number 1.0, numbers compare
    // as floating-point values (so NaN equals nothing).
    bool operator==(const EditFieldValue&) const = default;

    static constexpr std::string_view recordValuesDescription =
        "Each record's values must be a bool, a number, or a string";
    static constexpr std::string_view valueDescription =
        "Edit field values must be null, a bool, a number, a string, a list of strings, an object of strings, "
        "or a list of objects";

    // The reading of a JSON value as an edit field value, or a data-corrupted description of
    // why it is none.
    static std::expected<EditFieldValue, std::string> fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
};

// ---- Inline so that the protocol layer can code edit operations without this library.
namespace edit_field_value_detail {

inline std::optional<EditFieldValue::Strings> stringList(const JSONArray& array) {
    EditFieldValue::Strings strings;
    strings.reserve(array.size());
    for (const JSONValue& element : array) {
        if (!element.isString()) return std::nullopt;
        strings.push_back(element.asString());
    }
    return strings;
}

inline std::optional<EditFieldValue::StringMap> stringMap(const JSONObject& object) {
    EditFieldValue::StringMap map;
    for (const auto& [key, member] : object) {
        if (!member.isString()) return std::nullopt;
        map.insert_or_assign(key, member.asString());
    }
    return map;
}

// An array of objects whose every member reads as an edit field value; nothing when an
// element is no object or a member cannot be read at all.
inline std::optional<EditFieldValue::Records> recordList(const JSONArray& array) {
    EditFieldValue::Records records;
    records.reserve(array.size());
    for (const JSONValue& element : array) {
        const JSONObject* object = element.objectValue();
        if (object == nullptr) return std::nullopt;
        EditFieldRecord record;
        for (const auto& [key, member] : *object) {
            auto value = EditFieldValue::fromJSON(member);
            if (!value) return std::nullopt;
            record.insert_or_assign(key, std::move(*value));
        }
        records.push_back(std::move(record));
    }
    return records;
}

inline bool holdsOnlySingleValues(const EditFieldValue::Records& records) {
    return std::ranges::all_of(records, [](const EditFieldRecord& record) {
        return std::ranges::all_of(record, [](const auto& member) { return member.second.isSingleValue(); });
    });
}

}  // namespace edit_field_value_detail

inline std::expected<EditFieldValue, std::string> EditFieldValue::fromJSON(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::Null: return remove();
        case JSONValue::Kind::Bool: return boolean(*value.boolValue());
        case JSONValue::Kind::Int:
            if (auto whole = value.intValue()) return integer(*whole);
            return number(*value.doubleValue());  // above the signed 64-bit range
        case JSONValue::Kind::Double: return number(*value.doubleValue());
        case JSONValue::Kind::String: return text(value.asString());
        case JSONValue::Kind::Array:
            if (auto list = edit_field_value_detail::stringList(value.asArray())) return strings(std::move(*list));
            if (auto list = edit_field_value_detail::recordList(value.asArray())) {
                if (!edit_field_value_detail::holdsOnlySingleValues(*list))
                    return std::unexpected(std::string(recordValuesDescription));
                return records(std::move(*list));
            }
            break;
        case JSONValue::Kind::Object:
            if (auto members = edit_field_value_detail::stringMap(value.asObject())) return map(std::move(*members));
            break;
    }
    return std::unexpected(std::string(valueDescription));
}

inline JSONValue EditFieldValue::toJSON() const {
    struct Encode {
        JSONValue operator()(const std::string& value) const { return JSONValue(value); }
        JSONValue operator()(bool value) const { return JSONValue(value); }
        JSONValue operator()(std::int64_t value) const { return JSONValue(static_cast<long long>(value)); }
        JSONValue operator()(double value) const { return JSONValue(value); }
        JSONValue operator()(const Strings& value) const { return codec::encodeValue(value); }
        JSONValue operator()(const StringMap& value) const { return codec::encodeValue(value); }
        JSONValue operator()(const Records& value) const {
            JSONArray array;
            array.reserve(value.size());
            for (const EditFieldRecord& record : value) {
                JSONObject object;
                for (const auto& [key, member] : record) object.append(key, member.toJSON());
                array.push_back(JSONValue(std::move(object)));
            }
            return JSONValue(std::move(array));
        }
        JSONValue operator()(const Remove&) const { return JSONValue(); }
    };
    return std::visit(Encode{}, payload);
}

template <>
struct codec::ValueCoder<EditFieldValue> {
    template <class Source>
    static EditFieldValue decode(const Source& source, DecodeContext& context) {
        auto value = EditFieldValue::fromJSON(ValueCoder<JSONValue>::decode(source, context));
        if (!value) context.dataCorrupted(std::move(value.error()));
        return std::move(*value);
    }
    static JSONValue encode(const EditFieldValue& value) { return value.toJSON(); }
};

}  // namespace corvane
