#pragma once

// Helpers for the button-record tests: decode a value from YAML or JSON text, and read back
// what an encoder wrote.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::button_test {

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

// The keys of an encoded record, in writing order.
template <class T>
std::vector<std::string> encodedKeys(const T& value) {
    std::vector<std::string> keys;
    const JSONValue encoded = codec::encodeJSON(value);
    for (const auto& [key, member] : encoded.asObject()) keys.push_back(key);
    return keys;
}

}  // namespace corvane::button_test
