/*
 * Converts an edit's field value to and from JSON. fromJSON() picks the payload alternative by the
 * JSON kind, with null standing for removal, and toJSON() turns each alternative back. The codec
 * entry points for YAML and JSON both decode a plain JSONValue first and then go through
 * fromJSON(), so the two formats follow the same rules and report the same messages.
 */
#include "core/editing/EditFieldValue.h"

#include "core/codec/Coding.h"

#include <algorithm>

namespace corvane {

namespace {

// All or nothing: one element that isn't a string discards the list. An empty array passes, so
// fromJSON() reads [] as strings and never tries records.
std::optional<EditFieldValue::Strings> stringList(const JSONArray& array) {
    EditFieldValue::Strings strings;
    strings.reserve(array.size());
    for (const JSONValue& element : array) {
        if (!element.isString()) return std::nullopt;
        strings.push_back(element.asString());
    }
    return strings;
}

std::optional<EditFieldValue::StringMap> stringMap(const JSONObject& object) {
    EditFieldValue::StringMap map;
    for (const auto& [key, member] : object) {
        if (!member.isString()) return std::nullopt;
        map.insert_or_assign(key, member.asString());
    }
    return map;
}

// An array of objects whose every member reads as an edit field value; nothing when an
// element is no object or a member cannot be read at all.
std::optional<EditFieldValue::Records> recordList(const JSONArray& array) {
    EditFieldValue::Records records;
    records.reserve(array.size());
    for (const JSONValue& element : array) {
        const JSONObject* object = element.objectValue();
        if (object == nullptr) return std::nullopt;
        EditFieldRecord record;
        for (const auto& [key, member] : *object) {
            // Calls back into fromJSON(), so nested lists and maps can be read here too;
            // holdsOnlySingleValues() judges afterwards what a record may hold. The member's own
            // error text is dropped, and the outer call reports the general message.
            auto value = EditFieldValue::fromJSON(member);
            if (!value) return std::nullopt;
            record.insert_or_assign(key, std::move(*value));
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool holdsOnlySingleValues(const EditFieldValue::Records& records) {
    return std::ranges::all_of(records, [](const EditFieldRecord& record) {
        return std::ranges::all_of(record, [](const auto& member) { return member.second.isSingleValue(); });
    });
}

}  // namespace

std::expected<EditFieldValue, std::string> EditFieldValue::fromJSON(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::Null: return remove();
        case JSONValue::Kind::Bool: return boolean(*value.boolValue());
        case JSONValue::Kind::Int:
            // Whole numbers stay exact up to 9223372036854775807. One more no longer fits and is
            // kept as a double, which can round.
            if (auto whole = value.intValue()) return integer(*whole);
            return number(*value.doubleValue());  // above the signed 64-bit range
        case JSONValue::Kind::Double: return number(*value.doubleValue());
        case JSONValue::Kind::String: return text(value.asString());
        case JSONValue::Kind::Array:
            if (auto list = stringList(value.asArray())) return strings(std::move(*list));
            if (auto list = recordList(value.asArray())) {
                // The elements did read as records, so the message names the narrower rule about
                // record members. An array that fits neither form, such as ["a", 1], breaks out to
                // the general message below.
                if (!holdsOnlySingleValues(*list)) return std::unexpected(std::string(recordValuesDescription));
                return records(std::move(*list));
            }
            break;
        case JSONValue::Kind::Object:
            // Objects are read only as text to text, so {"a": 1} is refused.
            if (auto members = stringMap(value.asObject())) return map(std::move(*members));
            break;
    }
    return std::unexpected(std::string(valueDescription));
}

JSONValue EditFieldValue::toJSON() const {
    // std::visit has to find a call operator for each payload alternative, so a new alternative
    // needs one here as well.
    struct Encode {
        JSONValue operator()(const std::string& value) const { return JSONValue(value); }
        JSONValue operator()(bool value) const { return JSONValue(value); }
        // std::int64_t is long on some platforms and long long on others; the cast settles on one
        // type for the constructor.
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

namespace codec {
namespace {

template <class Source>
EditFieldValue decodeFieldValue(const Source& source, DecodeContext& context) {
    auto value = EditFieldValue::fromJSON(ValueCoder<JSONValue>::decode(source, context));
    // The line after this one reads the value without another test, so it depends on
    // dataCorrupted() not returning.
    if (!value) context.dataCorrupted(std::move(value.error()));
    return std::move(*value);
}

}  // namespace

EditFieldValue ValueCoder<EditFieldValue>::decode(const YAMLSource& source, DecodeContext& context) {
    return decodeFieldValue(source, context);
}

EditFieldValue ValueCoder<EditFieldValue>::decode(const JSONSource& source, DecodeContext& context) {
    return decodeFieldValue(source, context);
}

}  // namespace codec
}  // namespace corvane
