#pragma once

// Helpers for the page-record tests: decode a value from YAML or JSON text and write one back
// as compact JSON text.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

namespace corvane::page_test {

template <class T>
std::expected<T, codec::DecodingError> fromYaml(std::string_view text) {
    auto document = yaml::parse(text);
    if (!document) {
        ADD_FAILURE() << "YAML did not parse: " << document.error().describe() << "\n" << text;
        return std::unexpected(codec::DecodingError::dataCorrupted({}, "unparsable test input"));
    }
    return codec::decodeYaml<T>((*document)->root());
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

template <class T>
std::string jsonText(const T& value) {
    return toJSONText(codec::encodeJSON(value));
}

// Decodes from YAML, encodes to YAML text and decodes that again; the two must agree.
template <class T>
void expectYamlRoundTrip(const T& value) {
    auto text = codec::encodeYamlText(value);
    ASSERT_TRUE(text) << text.error().describe();
    auto decoded = fromYaml<T>(*text);
    ASSERT_TRUE(decoded) << decoded.error().describe() << "\n" << *text;
    EXPECT_EQ(*decoded, value) << *text;
}

}  // namespace corvane::page_test
