#pragma once

#include "core/codec/Record.h"

#include <optional>

namespace corvane {

// The deck's "titleBar" block: two switches of the phone's title bar.
struct TitleBarConfig {
    std::optional<bool> hidePageIndicator;
    std::optional<bool> hideStatusIcon;

    bool operator==(const TitleBarConfig&) const = default;

    // Both switches absent, so everything is shown.
    static TitleBarConfig defaultValue() { return {}; }

    // False only when "hidePageIndicator" is true.
    bool showPageIndicator() const { return hidePageIndicator != true; }
    // False only when "hideStatusIcon" is true.
    bool showStatusIcon() const { return hideStatusIcon != true; }
};

template <>
struct codec::Record<TitleBarConfig> {
    static constexpr auto fields =
        codec::fields(codec::optional("hidePageIndicator", &TitleBarConfig::hidePageIndicator),
                      codec::optional("hideStatusIcon", &TitleBarConfig::hideStatusIcon));
};

}  // namespace corvane
