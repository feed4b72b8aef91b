#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/editing/EditItemKind.h"

#include <cstddef>
#include <functional>
#include <string>

namespace corvane {

// The item an edit operation acts on. For a chrome row the id is the row's section type
// ("dock", "tabs", "vscode", "spaces"). Ids compare exactly, letter case included.
struct EditTarget {
    EditItemKind kind = EditItemKind::page;
    std::string id{};

    bool operator==(const EditTarget&) const = default;
};

template <>
struct codec::Record<EditTarget> {
    static constexpr auto fields =
        codec::fields(codec::required("kind", &EditTarget::kind), codec::required("id", &EditTarget::id));
};

}  // namespace corvane

template <>
struct std::hash<corvane::EditTarget> {
    std::size_t operator()(const corvane::EditTarget& target) const noexcept {
        std::size_t kindHash = std::hash<std::string_view>{}(corvane::codec::rawText(target.kind));
        std::size_t idHash = std::hash<std::string>{}(target.id);
        return kindHash ^ (idHash + 0x9e3779b97f4a7c15ULL + (kindHash << 6) + (kindHash >> 2));
    }
};
