#pragma once

#include "core/codec/JSONValue.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace corvane {

struct JSONParseLimits {
    // Deepest nesting of objects and arrays accepted; checked while reading, before any
    // recursive walk of the tree.
    std::size_t maxDepth = 128;
};

struct JSONParseError {
    std::string message;
    std::size_t offset = 0;  // byte offset where reading stopped
};

// Reads one JSON text. A number without fraction or exponent is an integer (exactly, also
// above the signed 64-bit range up to 2^64-1); any other number is a double. Text must be
// valid UTF-8. When an object repeats a key, the last member wins.
std::expected<JSONValue, JSONParseError> parseJSON(std::string_view text, const JSONParseLimits& limits = {});

// Why a value has no JSON text: JSON has no form for an infinite or NaN number.
struct JSONWriteError {
    std::string message;

    bool operator==(const JSONWriteError&) const = default;
};

// Writes compact JSON: members in their order, strings as UTF-8 with the required escapes,
// doubles in the shortest form that reads back to the same number and always with a
// fraction or exponent (so 1.0 stays a double). A non-finite number is refused, as the
// readers refuse one; `out` then holds an unfinished text.
std::expected<std::string, JSONWriteError> toJSONText(const JSONValue& value);
std::expected<void, JSONWriteError> appendJSONText(const JSONValue& value, std::string& out);
// Writes `text` as a quoted JSON string, as toJSONText writes a string value.
void appendJSONString(std::string_view text, std::string& out);

// Whether toJSONText writes the value: every number in it is finite.
bool isWritableAsJSON(const JSONValue& value);

}  // namespace corvane
