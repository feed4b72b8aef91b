#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The kinds of rows a page shows: the four live sections the host fills at run time and the
// page's own entries. The case order is also the deck's default section order.
enum class SectionType { dock, tabs, vscode, spaces, buttons };

template <>
struct codec::EnumTraits<SectionType> {
    static constexpr std::string_view typeName = "SectionType";
    static constexpr std::array cases = {
        std::pair{SectionType::dock, std::string_view("dock")},
        std::pair{SectionType::tabs, std::string_view("tabs")},
        std::pair{SectionType::vscode, std::string_view("vscode")},
        std::pair{SectionType::spaces, std::string_view("spaces")},
        std::pair{SectionType::buttons, std::string_view("buttons")},
    };
};

}  // namespace corvane
