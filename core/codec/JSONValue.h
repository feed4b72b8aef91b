#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class JSONValue;

// The members of a JSON object. Keys are unique; insertion order is kept for output, but
// two objects are equal when they hold the same members in any order.
class JSONObject {
public:
    using Member = std::pair<std::string, JSONValue>;

    JSONObject() = default;
    JSONObject(std::initializer_list<Member> members);

    // Defined below JSONValue: a member needs the complete type.
    std::size_t size() const;
    bool empty() const;
    std::vector<Member>::const_iterator begin() const;
    std::vector<Member>::const_iterator end() const;

    const JSONValue* find(std::string_view key) const;
    JSONValue* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Sets `key` to `value`: replaces the value of an existing member in place, else appends.
    JSONValue& set(std::string key, JSONValue value);
    // Appends without looking for an existing member; the caller guarantees the key is new.
    JSONValue& append(std::string key, JSONValue value);
    bool erase(std::string_view key);

    const std::vector<Member>& members() const { return members_; }
    std::vector<Member>& members() { return members_; }

    bool operator==(const JSONObject& other) const;

private:
    std::vector<Member> members_;
};

using JSONArray = std::vector<JSONValue>;

// A JSON value tree: string, boolean, integer, floating-point number, object, array, null.
// Integers are exact 64-bit values: any signed 64-bit integer, and unsigned values above the
// signed range. An integer never equals a floating-point number (1 and 1.0 differ).
class JSONValue {
public:
    enum class Kind : std::uint8_t { String, Bool, Int, Double, Object, Array, Null };

    JSONValue() = default;  // null
    JSONValue(std::nullptr_t) {}
    JSONValue(std::string text) : storage_(std::move(text)) {}
    JSONValue(std::string_view text) : storage_(std::string(text)) {}
    JSONValue(const char* text) : storage_(std::string(text)) {}
    JSONValue(bool flag) : storage_(flag) {}
    JSONValue(int number) : storage_(static_cast<std::int64_t>(number)) {}
    JSONValue(long number) : storage_(static_cast<std::int64_t>(number)) {}
    JSONValue(long long number) : storage_(static_cast<std::int64_t>(number)) {}
    JSONValue(unsigned number) : storage_(static_cast<std::int64_t>(number)) {}
    JSONValue(unsigned long number) { setUnsigned(number); }
    JSONValue(unsigned long long number) { setUnsigned(number); }
    JSONValue(double number) : storage_(number) {}
    JSONValue(JSONObject object) : storage_(std::move(object)) {}
    JSONValue(JSONArray array) : storage_(std::move(array)) {}

    Kind kind() const;
    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return std::holds_alternative<double>(storage_); }
    bool isObject() const { return std::holds_alternative<JSONObject>(storage_); }
    bool isArray() const { return std::holds_alternative<JSONArray>(storage_); }

    // Payload accessors; each gives the payload or nothing.
    std::optional<std::string_view> stringValue() const;
    std::optional<bool> boolValue() const;
    // The integer of an `int` within the signed range; for a `double` holding a whole number
    // within the signed range, that number.
    std::optional<std::int64_t> intValue() const;
    // The integer of a non-negative `int` (the whole unsigned range).
    std::optional<std::uint64_t> uintValue() const;
    // The number of a `double`; for an `int`, the integer converted to floating point.
    std::optional<double> doubleValue() const;
    const JSONObject* objectValue() const { return std::get_if<JSONObject>(&storage_); }
    JSONObject* objectValue() { return std::get_if<JSONObject>(&storage_); }
    const JSONArray* arrayValue() const { return std::get_if<JSONArray>(&storage_); }
    JSONArray* arrayValue() { return std::get_if<JSONArray>(&storage_); }

    // Direct access when the kind is known (undefined otherwise).
    const std::string& asString() const { return std::get<std::string>(storage_); }
    const JSONObject& asObject() const { return std::get<JSONObject>(storage_); }
    JSONObject& asObject() { return std::get<JSONObject>(storage_); }
    const JSONArray& asArray() const { return std::get<JSONArray>(storage_); }
    JSONArray& asArray() { return std::get<JSONArray>(storage_); }

    // Object member lookup; nullptr when this is no object or has no such member.
    const JSONValue* find(std::string_view key) const;

    bool operator==(const JSONValue& other) const;

private:
    void setUnsigned(unsigned long long number);

    // An unsigned payload is kept only for values above the signed 64-bit range, so every
    // integer has exactly one representation.
    std::variant<std::monostate, std::string, bool, std::int64_t, std::uint64_t, double, JSONObject, JSONArray>
        storage_;
};

inline std::size_t JSONObject::size() const { return members_.size(); }
inline bool JSONObject::empty() const { return members_.empty(); }
inline std::vector<JSONObject::Member>::const_iterator JSONObject::begin() const { return members_.begin(); }
inline std::vector<JSONObject::Member>::const_iterator JSONObject::end() const { return members_.end(); }

}  // namespace corvane
