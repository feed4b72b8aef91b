#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"

#include <optional>
#include <string>

namespace corvane {

// The background of the phone's pages.
enum class BackgroundStyle { none, gradient, animated };

template <>
struct codec::EnumTraits<BackgroundStyle> {
    static constexpr std::string_view typeName = "BackgroundStyle";
    static constexpr std::array cases = {std::pair{BackgroundStyle::none, std::string_view("none")},
                                         std::pair{BackgroundStyle::gradient, std::string_view("gradient")},
                                         std::pair{BackgroundStyle::animated, std::string_view("animated")}};
};

// The deck's "background" block. "style" keeps the text as written, so a misspelt style
// never fails the deck and is written back unchanged; `resolvedStyle()` reads it.
struct BackgroundConfig {
    std::optional<std::string> style;

    bool operator==(const BackgroundConfig&) const = default;

    // The block a deck without "background" is read with: style absent.
    static BackgroundConfig defaultValue() { return {}; }

    // "style" when it is exactly one of the style texts; otherwise `none`.
    BackgroundStyle resolvedStyle() const;
};

template <>
struct codec::Record<BackgroundConfig> {
    static constexpr auto fields = codec::fields(codec::optional("style", &BackgroundConfig::style));
};

}  // namespace corvane
