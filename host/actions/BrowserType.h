#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The browsers whose tabs the host lists and switches. The raw value is the application's
// name, as scripts, logs, tab counts and a tab's "browser" field use it.
enum class BrowserType { safari, chrome };

template <>
struct codec::EnumTraits<BrowserType> {
    static constexpr std::string_view typeName = "BrowserType";
    static constexpr std::array cases = {std::pair{BrowserType::safari, std::string_view("Safari")},
                                         std::pair{BrowserType::chrome, std::string_view("Google Chrome")}};
};

// A listed tab's browser: Safari when its name is exactly "Safari", else Chrome.
constexpr BrowserType browserOfTab(std::string_view browserName) {
    return browserName == "Safari" ? BrowserType::safari : BrowserType::chrome;
}

}  // namespace corvane
