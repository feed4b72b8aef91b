/*
 * Converts JSON values to nlohmann trees and back, calling itself once per nested value, so the
 * depth of the data is also the depth of the call stack. The way out handles every kind of
 * JSONValue. The way in can meet nodes that JSON has no form for, and a single one of them makes
 * the whole result absent. One template serves both nlohmann tree types.
 */
#include "core/codec/JSONNlohmann.h"

#include <string>

namespace corvane {

nlohmann::ordered_json toNlohmann(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::Null: return nullptr;
        case JSONValue::Kind::String: return value.asString();
        case JSONValue::Kind::Bool: return *value.boolValue();
        case JSONValue::Kind::Int:
            // The signed form is tried first, so 5 goes out as a signed number; only one beyond
            // that range, such as 9223372036854775808, is left to uintValue().
            if (auto number = value.intValue()) return *number;
            return *value.uintValue();
        case JSONValue::Kind::Double: return *value.doubleValue();
        case JSONValue::Kind::Object: {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            // emplace does not overwrite: were a key to come twice, its first member would stay.
            for (const auto& [key, member] : value.asObject()) object.emplace(key, toNlohmann(member));
            return object;
        }
        case JSONValue::Kind::Array: {
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            // The nlohmann value has no reserve of its own, so this reaches for the array inside
            // it.
            array.get_ref<nlohmann::ordered_json::array_t&>().reserve(value.asArray().size());
            for (const JSONValue& element : value.asArray()) array.push_back(toNlohmann(element));
            return array;
        }
    }
    return nullptr;
}

namespace {

// The Int of a floating-point number holding a whole number within the signed range, else
// the Double itself.
JSONValue fromFloat(double number) {
    JSONValue asDouble(number);
    // 3.0 becomes the Int 3, while 0.5 has no whole form and stays a Double.
    if (auto whole = asDouble.intValue()) return JSONValue(static_cast<long long>(*whole));
    return asDouble;
}

// Both tree types share the same value_t enumeration, so one switch fits either.
template <class Json>
std::optional<JSONValue> convert(const Json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null: return JSONValue();
        case Type::string: return JSONValue(value.template get_ref<const typename Json::string_t&>());
        case Type::boolean: return JSONValue(value.template get<bool>());
        case Type::number_integer:
            return JSONValue(static_cast<long long>(value.template get<typename Json::number_integer_t>()));
        // nlohmann's parser gives non-negative integers this type, so even a small number like 5
        // arrives here and not in the case above.
        case Type::number_unsigned:
            return JSONValue(static_cast<unsigned long long>(value.template get<typename Json::number_unsigned_t>()));
        case Type::number_float: return fromFloat(value.template get<double>());
        case Type::object: {
            JSONObject object;
            object.members().reserve(value.size());
            // Members come in the tree's own order: sorted by key for json, as inserted for
            // ordered_json.
            for (auto it = value.begin(); it != value.end(); ++it) {
                auto converted = convert(it.value());
                // Gives up on the first bad member and passes the failure up through every
                // enclosing level, dropping what was converted so far.
                if (!converted) return std::nullopt;
                // Keys of an nlohmann object are unique already.
                object.append(it.key(), std::move(*converted));
            }
            return JSONValue(std::move(object));
        }
        case Type::array: {
            JSONArray array;
            array.reserve(value.size());
            for (const Json& element : value) {
                auto converted = convert(element);
                if (!converted) return std::nullopt;
                array.push_back(std::move(*converted));
            }
            return JSONValue(std::move(array));
        }
        case Type::binary:
        case Type::discarded: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<JSONValue> fromNlohmann(const nlohmann::json& value) { return convert(value); }

std::optional<JSONValue> fromNlohmann(const nlohmann::ordered_json& value) { return convert(value); }

}  // namespace corvane
