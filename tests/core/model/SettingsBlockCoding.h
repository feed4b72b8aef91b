#pragma once

// Small helpers for the settings-block tests: decode a record from YAML or JSON text, and
// write a record back as compact JSON text.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

namespace corvane::settings_test {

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
std::string jsonText(const T& record) {
    return toJSONText(codec::encodeJSON(record));
}

// Decodes YAML text that must decode; fails the test otherwise.
template <class T>
T decodedYaml(std::string_view text) {
    auto record = fromYaml<T>(text);
    if (!record) {
        ADD_FAILURE() << "did not decode: " << record.error().describe() << "\n" << text;
        return T{};
    }
    return *record;
}

}  // namespace corvane::settings_test
