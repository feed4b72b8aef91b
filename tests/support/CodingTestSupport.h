#pragma once

// Helpers for tests of coded records: decode a value from YAML or JSON text, write one back
// as compact JSON text, and check a YAML round trip.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::coding_test {

template <class T>
std::expected<T, codec::DecodingError> fromYAML(std::string_view text) {
    auto document = yaml::parse(text);
    if (!document) {
        ADD_FAILURE() << "YAML did not parse: " << document.error().describe() << "\n" << text;
        return std::unexpected(codec::DecodingError::dataCorrupted({}, "unparsable test input"));
    }
    return codec::decodeYAML<T>((*document)->root());
}

template <class T>
std::expected<T, codec::DecodingError> fromJSON(std::string_view text) {
    auto value = parseJSON(text);
    if (!value) {
        ADD_FAILURE() << "JSON did not parse: " << value.error().message << "\n" << text;
        return std::unexpected(codec::DecodingError::dataCorrupted({}, "unparsable test input"));
    }
    return codec::decodeJSON<T>(*value);
}

// Decodes YAML text that must decode; fails the test otherwise.
template <class T>
T decodedYAML(std::string_view text) {
    auto record = fromYAML<T>(text);
    if (!record) {
        ADD_FAILURE() << "did not decode: " << record.error().describe() << "\n" << text;
        return T{};
    }
    return *record;
}

// The compact JSON text of a JSON value, a message or a coded record; fails the test when
// the value has none.
template <class T>
std::string jsonText(const T& value) {
    std::expected<std::string, JSONWriteError> text;
    if constexpr (requires { toJSONText(value); }) {
        text = toJSONText(value);
    } else {
        text = toJSONText(codec::encodeJSON(value));
    }
    if (!text) {
        ADD_FAILURE() << "no JSON text: " << text.error().message;
        return text.error().message;
    }
    return *text;
}

// The keys of an encoded record, in writing order.
template <class T>
std::vector<std::string> encodedKeys(const T& value) {
    std::vector<std::string> keys;
    const JSONValue encoded = codec::encodeJSON(value);
    for (const auto& [key, member] : encoded.asObject()) keys.push_back(key);
    return keys;
}

// Encodes to YAML text and decodes that again; the two must agree.
template <class T>
void expectYAMLRoundTrip(const T& value) {
    auto text = codec::encodeYAMLText(value);
    ASSERT_TRUE(text) << text.error().describe();
    auto decoded = fromYAML<T>(*text);
    ASSERT_TRUE(decoded) << decoded.error().describe() << "\n" << *text;
    EXPECT_EQ(*decoded, value) << *text;
}

}  // namespace corvane::coding_test
