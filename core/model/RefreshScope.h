/*
 * Defines how far a reload reaches and pairs each scope with its text for the enum codec. Nothing
 * derives the texts from the enumerators, so a new scope needs its own pair.
 */
#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace corvane {

// What the phone reloads after a provider action.
enum class RefreshScope { item, group, page };

template <>
struct codec::EnumTraits<RefreshScope> {
    static constexpr std::string_view typeName = "RefreshScope";
    static constexpr std::array cases = {
        std::pair{RefreshScope::item, std::string_view("item")},
        std::pair{RefreshScope::group, std::string_view("group")},
        std::pair{RefreshScope::page, std::string_view("page")},
    };
};

}  // namespace corvane
