#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONValue.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The strict reading rules shared by the JSON-RPC records. Every operation throws a
// codec::DecodingError on failure; the records' decode functions turn it into a
// std::expected. `path` is the coding path of the object being read.
namespace corvane::RPCDecoding {

using codec::CodingPath;

// Opens `value` as an object and refuses any key outside `allowedKeys`
// ("Unknown key(s): a, b", keys sorted by code point). A value that is no object fails
// as the reader's type error, before any member is looked at.
const JSONObject& strictContainer(const JSONValue& value, std::initializer_list<std::string_view> allowedKeys,
                                  const CodingPath& path);
JSONObject& strictContainer(JSONValue& value, std::initializer_list<std::string_view> allowedKeys,
                            const CodingPath& path);

// Reads the text member `key`. Missing: "Missing required key '<key>'". Present but null or
// not a text: the reader's error at the member's path.
std::string requiredString(std::string_view key, const JSONObject& object, const CodingPath& path);

// Refuses every version text but exactly "2.0".
void requireVersion2(std::string_view version, const CodingPath& path);

// Refuses an empty text, naming the field ("Field 'id' must not be empty").
void requireNonEmpty(std::string_view text, std::string_view field, const CodingPath& path);

// ---- The reader's own checks, with its wording --------------------------------------

// Opens `value` as an object without looking at its keys.
const JSONObject& requireObject(const JSONValue& value, const CodingPath& path);
JSONObject& requireObject(JSONValue& value, const CodingPath& path);

std::string readString(const JSONValue& value, const CodingPath& path);
// A JSON integer within the signed 64-bit range (a number written with a fraction or an
// exponent is a floating-point number and refused).
std::int64_t readInt64(const JSONValue& value, const CodingPath& path);

// The member `key` when it is present and not null; taken out of a mutable object.
std::optional<JSONObject> optionalObject(std::string_view key, const JSONObject& object, const CodingPath& path);
std::optional<JSONObject> optionalObject(std::string_view key, JSONObject& object, const CodingPath& path);

// A member's value for a record: moved out of a mutable tree, copied out of a const one.
inline JSONValue take(JSONValue& value) { return std::move(value); }
inline JSONValue take(const JSONValue& value) { return value; }

// Runs `decode` (which throws codec::DecodingError) and gives its result or its failure;
// running out of memory fails as well, at `path`.
template <class Decode>
auto catching(Decode&& decode, const CodingPath& path) -> std::expected<decltype(decode()), codec::DecodingError> {
    try {
        return decode();
    } catch (codec::DecodingError& failure) {
        return std::unexpected(std::move(failure));
    } catch (const std::bad_alloc&) {
        return std::unexpected(codec::DecodingError::outOfMemory(path));
    }
}

// The path of member `key` of the object at `path`.
CodingPath appending(const CodingPath& path, std::string_view key);

// What a value is, for type-mismatch messages ("a string", "an integer", "an array", ...).
std::string_view kindDescription(const JSONValue& value);

}  // namespace corvane::RPCDecoding
