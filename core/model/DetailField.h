#pragma once

#include "core/codec/Record.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

// One labelled value that a discovery provider shows for an item. Its identity is `id`.
struct DetailField {
    std::string id{};
    std::string label{};
    std::string value{};
    std::optional<std::string> icon{};
    // Passed through unchanged; the phone's display gives it meaning.
    std::optional<std::string> valueType{};

    bool operator==(const DetailField&) const = default;
};

template <>
struct codec::Record<DetailField> {
    static constexpr auto fields =
        codec::fields(codec::required("id", &DetailField::id), codec::required("label", &DetailField::label),
                      codec::required("value", &DetailField::value), codec::optional("icon", &DetailField::icon),
                      codec::optional("valueType", &DetailField::valueType));
};

}  // namespace corvane

template <>
struct std::hash<corvane::DetailField> {
    std::size_t operator()(const corvane::DetailField& field) const noexcept;
};
