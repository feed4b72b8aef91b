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
namespace PressLookup {

using Target = std::variant<BrowserTab, VSCodeWindow, MacSpace, DockApp, ButtonConfig>;

// Looks the id up in the served (effective) deck, which must be present.
std::optional<Target> find(const HostConfigReading& served, std::string_view id);

// Whether the target is a deck or navigation button, which the cooldown applies to.
inline bool isButton(const Target& target) { return std::holds_alternative<ButtonConfig>(target); }

}  // namespace PressLookup

}  // namespace corvane
