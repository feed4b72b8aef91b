#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The layout of a page. A page stores its "type" as raw text and reads it through
// ConfigPage::pageType(), where any other text means `buttons`.
enum class PageType { buttons, list };

template <>
struct codec::EnumTraits<PageType> {
    static constexpr std::string_view typeName = "PageType";
    static constexpr std::array cases = {
        std::pair{PageType::buttons, std::string_view("buttons")},
        std::pair{PageType::list, std::string_view("list")},
    };
};

}  // namespace corvane
