#pragma once

// Enumerations whose cases travel as fixed texts.
//
//     template <> struct codec::EnumTraits<SectionType> {
//         static constexpr std::string_view typeName = "SectionType";
//         static constexpr std::array cases = {
//             std::pair{SectionType::dock, std::string_view("dock")}, ...};
//     };
//
// gives rawText(value), enumFromRawText<SectionType>(text) and strict coding: decoding a text
// outside the table fails as corrupted data. Texts compare exactly and case-sensitively.
// The cases are listed in declaration order, which is also the order of allCases().

#include "core/codec/Record.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::codec {

template <class E>
struct EnumTraits;

template <class E>
concept CodedEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::cases;
};

template <CodedEnum E>
constexpr std::string_view rawText(E value) {
    for (const auto& [candidate, text] : EnumTraits<E>::cases) {
        if (candidate == value) return text;
    }
    return {};
}

template <CodedEnum E>
constexpr std::optional<E> enumFromRawText(std::string_view text) {
    for (const auto& [candidate, candidateText] : EnumTraits<E>::cases) {
        if (candidateText == text) return candidate;
    }
    return std::nullopt;
}

template <CodedEnum E>
constexpr auto allCases() {
    std::array<E, EnumTraits<E>::cases.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = EnumTraits<E>::cases[i].first;
    return values;
}

template <CodedEnum E>
struct ValueCoder<E> {
    template <class Source>
    static E decode(const Source& source, DecodeContext& context) {
        std::string text = source.readString(context);
        if (auto value = enumFromRawText<E>(text)) return *value;
        context.dataCorrupted("Cannot initialize " + std::string(EnumTraits<E>::typeName) +
                              " from invalid String value " + text);
    }
    static JSONValue encode(E value) { return JSONValue(std::string(rawText(value))); }
};

}  // namespace corvane::codec
