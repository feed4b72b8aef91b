#pragma once

#include "core/codec/JSONValue.h"
#include "core/codec/Record.h"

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

// Coded once, in EditFieldValue.cpp: the value's JSON form, read from YAML or JSON.
template <>
struct codec::ValueCoder<EditFieldValue> {
    static EditFieldValue decode(const YAMLSource& source, DecodeContext& context);
    static EditFieldValue decode(const JSONSource& source, DecodeContext& context);
    static JSONValue encode(const EditFieldValue& value) { return value.toJSON(); }
};

}  // namespace corvane
