#pragma once

// Helpers for tests of coded records: decode a value from YAML or JSON text, write one back
// as compact JSON text, check a YAML round trip and check a table of decodings that fail.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <expected>
#include <span>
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

// A decoding that must fail: what is wrong (empty: the text says it), the text, and the
// failure's kind and coding path. `detail`, when given, is the missing key of a KeyNotFound
// failure or the description of any other.
struct DecodeFailureCase {
    std::string name;
    std::string text;
    codec::DecodingError::Kind kind;
    std::string path;
    std::string detail = {};
};

// Checks each case against decode(text), a std::expected<…, codec::DecodingError>.
template <class Decode>
void expectDecodeFailures(std::span<const DecodeFailureCase> cases, Decode decode) {
    for (const DecodeFailureCase& failure : cases) {
        SCOPED_TRACE(failure.name.empty() ? failure.text : failure.name + ": " + failure.text);
        auto decoded = decode(failure.text);
        if (decoded) {
            ADD_FAILURE() << "decoded although it must fail";
            continue;
        }
        const codec::DecodingError& error = decoded.error();
        EXPECT_EQ(error.kind, failure.kind) << error.describe();
        EXPECT_EQ(error.pathText(), failure.path) << error.describe();
        if (failure.detail.empty()) continue;
        if (failure.kind == codec::DecodingError::Kind::KeyNotFound) {
            EXPECT_EQ(error.key, failure.detail);
        } else {
            EXPECT_EQ(error.description, failure.detail);
        }
    }
}

template <class T>
void expectYAMLDecodeFailures(std::span<const DecodeFailureCase> cases) {
    expectDecodeFailures(cases, [](std::string_view text) { return fromYAML<T>(text); });
}

template <class T>
void expectJSONDecodeFailures(std::span<const DecodeFailureCase> cases) {
    expectDecodeFailures(cases, [](std::string_view text) { return fromJSON<T>(text); });
}

}  // namespace corvane::coding_test
