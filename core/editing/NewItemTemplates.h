#pragma once

#include "core/editing/EditItemID.h"
#include "core/model/BrowserTab.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonEnums.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ConfigPage.h"
#include "core/model/DockApp.h"

#include <array>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The starting records of items the user adds in the phone's deck editor. Each template
// draws exactly one id from the caller's random generator (a Dock folder draws none) and
// keeps no state; everything not named here stays absent.
namespace corvane::NewItemTemplates {

// The button actions the editor offers, in its order (all 17).
inline constexpr std::array v1EditableActions = {
    ButtonAction::inject,      ButtonAction::launchApp,    ButtonAction::switchTab,
    ButtonAction::keystroke,   ButtonAction::systemAction, ButtonAction::toggle,
    ButtonAction::cycle,       ButtonAction::chain,        ButtonAction::runShortcut,
    ButtonAction::restApi,     ButtonAction::ai,           ButtonAction::dictation,
    ButtonAction::transcribe,  ButtonAction::counter,      ButtonAction::toggleChecked,
    ButtonAction::scanBarcode, ButtonAction::forgetPin,
};

// The two states of a new cycle button, "State 1" and "State 2", without colour or icon.
std::vector<CycleState> cycleStates();

// The templates with their id already drawn.
namespace detail {
ButtonConfig button(std::string id, ButtonAction action, std::optional<std::string> color);
ButtonGroup section(std::string id);
ConfigPage page(std::string id, std::size_t position);
ButtonConfig launchApp(std::string id, const DockApp& app);
ButtonConfig switchTab(std::string id, const BrowserTab& tab);
}  // namespace detail

// A button of `action` labelled with the action's display name and showing its symbol; a
// cycle button starts with `cycleStates()`.
template <std::uniform_random_bit_generator Generator>
ButtonConfig button(ButtonAction action, std::optional<std::string> color, Generator& generator) {
    return detail::button(EditItemID::generate(EditItemKind::button, generator), action, std::move(color));
}

// An empty section labelled "New Section".
template <std::uniform_random_bit_generator Generator>
ButtonGroup section(Generator& generator) {
    return detail::section(EditItemID::generate(EditItemKind::section, generator));
}

// An empty page labelled "Page <position + 1>", for the zero-based position among the pages.
template <std::uniform_random_bit_generator Generator>
ConfigPage page(std::size_t position, Generator& generator) {
    return detail::page(EditItemID::generate(EditItemKind::page, generator), position);
}

// A button that launches a Dock application; nothing for a Dock folder (no id drawn then).
template <std::uniform_random_bit_generator Generator>
std::optional<ButtonConfig> launchApp(const DockApp& app, Generator& generator) {
    if (app.folderPath) return std::nullopt;
    return detail::launchApp(EditItemID::generate(EditItemKind::button, generator), app);
}

// A button that switches to a browser tab, labelled with the tab's title or, when that is
// blank, its site name.
template <std::uniform_random_bit_generator Generator>
ButtonConfig switchTab(const BrowserTab& tab, Generator& generator) {
    return detail::switchTab(EditItemID::generate(EditItemKind::button, generator), tab);
}

}  // namespace corvane::NewItemTemplates
