#pragma once

#include "core/codec/Record.h"
#include "core/model/BrowserSectionConfig.h"

#include <optional>

namespace corvane {

// The deck's "tabs" block: one display block per browser. Its presence, even empty, turns
// the browser-tabs section on; an empty block has neither browser block.
struct BrowserTabsConfig {
    std::optional<BrowserSectionConfig> safari;
    std::optional<BrowserSectionConfig> chrome;

    bool operator==(const BrowserTabsConfig&) const = default;

    // The block a deck without "tabs" is read with: a Safari block holding
    // `BrowserSectionConfig::defaultValue()`, no Chrome block.
    static BrowserTabsConfig defaultValue() { return {BrowserSectionConfig::defaultValue(), std::nullopt}; }
};

template <>
struct codec::Record<BrowserTabsConfig> {
    static constexpr auto fields = codec::fields(codec::optional("safari", &BrowserTabsConfig::safari),
                                                 codec::optional("chrome", &BrowserTabsConfig::chrome));
};

}  // namespace corvane
