#pragma once

#include "core/codec/Record.h"

#include <optional>

namespace corvane {

// How one browser's tabs are shown in the tabs section.
struct BrowserSectionConfig {
    // Show each tab's whole title instead of cutting it after 30 characters.
    std::optional<bool> fullTitles;
    // Show a heading with the browser's name and tab count (hidden in compact mode).
    std::optional<bool> title;

    bool operator==(const BrowserSectionConfig&) const = default;

    // Both flags present and false.
    static BrowserSectionConfig defaultValue() { return {false, false}; }

    bool showFullTitles() const { return fullTitles.value_or(false); }
    bool showTitle() const { return title.value_or(false); }
};

template <>
struct codec::Record<BrowserSectionConfig> {
    static constexpr auto fields = codec::fields(codec::optional("fullTitles", &BrowserSectionConfig::fullTitles),
                                                 codec::optional("title", &BrowserSectionConfig::title));
};

}  // namespace corvane
