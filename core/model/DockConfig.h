#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"

#include <optional>
#include <string>

namespace corvane {

// Where the phone places the Dock section.
enum class DockPosition { top, bottom };

template <>
struct codec::EnumTraits<DockPosition> {
    static constexpr std::string_view typeName = "DockPosition";
    static constexpr std::array cases = {std::pair{DockPosition::top, std::string_view("top")},
                                         std::pair{DockPosition::bottom, std::string_view("bottom")}};
};

// The deck's "dock" block. Its presence, even empty, turns the Dock section on. "position"
// keeps the text as written and is read through `resolvedPosition()`.
struct DockConfig {
    std::optional<std::string> position;
    std::optional<bool> showLabels;

    bool operator==(const DockConfig&) const = default;

    // The block a deck without "dock" is read with: position "top" and showLabels true, both
    // present (unlike an empty block, whose fields are absent but resolve the same way).
    static DockConfig defaultValue() { return {std::string(codec::rawText(DockPosition::top)), true}; }

    // "top" or "bottom" exactly; anything else, or absent, gives `top`.
    DockPosition resolvedPosition() const;
    // "showLabels"; absent reads as true.
    bool resolvedShowLabels() const { return showLabels.value_or(true); }
};

template <>
struct codec::Record<DockConfig> {
    static constexpr auto fields = codec::fields(codec::optional("position", &DockConfig::position),
                                                 codec::optional("showLabels", &DockConfig::showLabels));
};

}  // namespace corvane
