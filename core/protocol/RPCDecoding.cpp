/*
 * Implements the checks that the JSON-RPC records share, reporting each failure by throwing a
 * DecodingError that carries a coding path. Two private helpers, objectOf and optionalObjectOf,
 * are templates so that the const and mutable public overloads run the same code. A null where a
 * value is needed gives valueNotFound, another wrong kind gives typeMismatch, and a broken content
 * rule gives dataCorrupted. Nothing is caught here: callers run these functions inside catching to
 * get a std::expected.
 */
#include "core/protocol/RPCDecoding.h"

#include "core/codec/JSONText.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace corvane::RPCDecoding {

using codec::DecodingError;
using codec::ExpectedType;

namespace {

[[noreturn]] void typeMismatch(const CodingPath& path, ExpectedType expected, const JSONValue& found) {
    std::string description = "Expected to decode ";
    description += codec::plainName(expected);
    description += " but found ";
    description += kindDescription(found);
    description += " instead.";
    throw DecodingError::typeMismatch(path, expected, std::move(description));
}

[[noreturn]] void valueNotFound(const CodingPath& path, ExpectedType expected) {
    std::string description = "Expected ";
    description += codec::plainName(expected);
    description += " value but found null instead.";
    throw DecodingError::valueNotFound(path, expected, std::move(description));
}

// Value is deduced as const or non-const, and the returned reference follows it. Null is tested
// first because it has its own error; otherwise it would be reported as a type mismatch.
template <class Value>
auto& objectOf(Value& value, const CodingPath& path) {
    if (value.isNull()) valueNotFound(path, ExpectedType::Mapping);
    if (!value.isObject()) typeMismatch(path, ExpectedType::Mapping, value);
    return value.asObject();
}

// Collects all unknown keys before failing, so one error names them all: with only "id" allowed,
// the keys "zeta", "id", "alpha" give "Unknown key(s): alpha, zeta". The collected views point
// into the object's own keys, so the object must stay unchanged until the text is built.
void refuseUnknownKeys(const JSONObject& object, std::initializer_list<std::string_view> allowedKeys,
                       const CodingPath& path) {
    std::vector<std::string_view> unknown;
    for (const auto& member : object) {
        if (std::find(allowedKeys.begin(), allowedKeys.end(), member.first) == allowedKeys.end()) {
            unknown.push_back(member.first);
        }
    }
    if (unknown.empty()) return;
    // std::string_view compares bytes as unsigned, which orders UTF-8 by code point.
    std::sort(unknown.begin(), unknown.end());
    std::string description = "Unknown key(s): ";
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        if (i > 0) description += ", ";
        description += unknown[i];
    }
    throw DecodingError::dataCorrupted(path, std::move(description));
}

// Absent and null both give nullopt. A const object has its member copied; a mutable one has it
// moved out, which leaves the key in place with a moved-from value that should not be read again.
template <class Object>
std::optional<JSONObject> optionalObjectOf(std::string_view key, Object& object, const CodingPath& path) {
    auto* member = object.find(key);
    if (member == nullptr || member->isNull()) return std::nullopt;
    // Null and objects are already ruled out here, so objectOf cannot return and the code below
    // sees only objects.
    if (!member->isObject()) objectOf(*member, appending(path, key));  // throws the reader's error
    if constexpr (std::is_const_v<Object>) return member->asObject();
    else return std::move(member->asObject());
}

}  // namespace

const JSONObject& strictContainer(const JSONValue& value, std::initializer_list<std::string_view> allowedKeys,
                                  const CodingPath& path) {
    const JSONObject& object = objectOf(value, path);
    refuseUnknownKeys(object, allowedKeys, path);
    return object;
}

// The returned reference points into `value`, which must outlive it; callers may move members out
// through it once the keys have been checked.
JSONObject& strictContainer(JSONValue& value, std::initializer_list<std::string_view> allowedKeys,
                            const CodingPath& path) {
    JSONObject& object = objectOf(value, path);
    refuseUnknownKeys(object, allowedKeys, path);
    return object;
}

// A missing key is reported at the path of the enclosing object, since there is no member to point
// to; a member of the wrong kind is reported at its own path.
std::string requiredString(std::string_view key, const JSONObject& object, const CodingPath& path) {
    const JSONValue* member = object.find(key);
    if (member == nullptr) {
        throw DecodingError::keyNotFound(path, std::string(key), "Missing required key '" + std::string(key) + "'");
    }
    // The member's path is only built when there is an error to report.
    if (member->isString()) return member->asString();
    return readString(*member, appending(path, key));
}

void requireVersion2(std::string_view version, const CodingPath& path) {
    if (version == "2.0") return;
    throw DecodingError::dataCorrupted(path,
                                       "Unsupported jsonrpc version '" + std::string(version) + "' (expected '2.0')");
}

void requireNonEmpty(std::string_view text, std::string_view field, const CodingPath& path) {
    if (!text.empty()) return;
    throw DecodingError::dataCorrupted(path, "Field '" + std::string(field) + "' must not be empty");
}

const JSONObject& requireObject(const JSONValue& value, const CodingPath& path) { return objectOf(value, path); }

JSONObject& requireObject(JSONValue& value, const CodingPath& path) { return objectOf(value, path); }

std::string readString(const JSONValue& value, const CodingPath& path) {
    if (value.isNull()) valueNotFound(path, ExpectedType::String);
    if (!value.isString()) typeMismatch(path, ExpectedType::String, value);
    return value.asString();
}

// An integer can pass isInt and still have no signed value: 9223372036854775808 is one above the
// signed maximum, so intValue is empty and the error prints the number through uintValue.
std::int64_t readInt64(const JSONValue& value, const CodingPath& path) {
    if (value.isNull()) valueNotFound(path, ExpectedType::Int);
    if (!value.isInt()) typeMismatch(path, ExpectedType::Int, value);
    if (auto number = value.intValue()) return *number;
    throw DecodingError::dataCorrupted(
        path, "Number " + std::to_string(*value.uintValue()) + " does not fit in a 64-bit integer.");
}

std::optional<JSONObject> optionalObject(std::string_view key, const JSONObject& object, const CodingPath& path) {
    return optionalObjectOf(key, object, path);
}

std::optional<JSONObject> optionalObject(std::string_view key, JSONObject& object, const CodingPath& path) {
    return optionalObjectOf(key, object, path);
}

// Works on a copy, so the caller's path stays as it was and can be reused for the next member.
CodingPath appending(const CodingPath& path, std::string_view key) {
    CodingPath extended = path;
    extended.push_back(codec::CodingKey::key(std::string(key)));
    return extended;
}

std::string_view kindDescription(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::String: return "a string";
        case JSONValue::Kind::Bool: return "a boolean";
        case JSONValue::Kind::Int: return "an integer";
        case JSONValue::Kind::Double: return "a floating-point number";
        case JSONValue::Kind::Object: return "an object";
        case JSONValue::Kind::Array: return "an array";
        case JSONValue::Kind::Null: return "null";
    }
    // Needed for a kind outside the enumerators; the switch has no default, which lets compilers
    // warn when a new kind is not handled.
    return "a value";
}

}  // namespace corvane::RPCDecoding
