#pragma once

#include "core/model/BrowserTab.h"
#include "core/model/ButtonConfig.h"
#include "core/model/DockApp.h"
#include "core/model/MacSpace.h"
#include "core/model/VSCodeWindow.h"

#include <optional>
#include <string_view>
#include <variant>

namespace corvane {

class HostConfigReading;

// What a pressed id denotes in the served deck. Live items come first, in this order: a
// browser tab, a VS Code window, a Space, a Dock item (by its application id). Then the deck's
// buttons, hidden pages and hidden buttons included, in page order; then a navigation-bar item
// or menu entry that acts as a button, as a transient button of its own.
//
// A deck button of a page's own is referred to where the served deck holds it, not copied: the
// target is valid until the deck changes, so a press reads it before it first waits. A group
// member (stamped with its group) and a navigation button are made for the press.
namespace PressLookup {

using Target = std::variant<BrowserTab, VSCodeWindow, MacSpace, DockApp, ButtonConfig, const ButtonConfig*>;

// Looks the id up in the served (effective) deck, which must be present.
std::optional<Target> find(const HostConfigReading& served, std::string_view id);

// The deck or navigation button, which the cooldown applies to; null for a live item.
inline const ButtonConfig* button(const Target& target) {
    if (const auto* held = std::get_if<const ButtonConfig*>(&target)) return *held;
    return std::get_if<ButtonConfig>(&target);
}

}  // namespace PressLookup

}  // namespace corvane
