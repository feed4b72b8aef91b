/*
 * Builds the starting records for new buttons, sections and pages from an id that has already been
 * drawn. The header's templates draw the id and call the functions in detail; the three button
 * builders there all go through makeButton, so action, icon and optional parts are filled in one
 * way.
 */
#include "core/editing/NewItemTemplates.h"

#include "core/codec/EnumCoding.h"
#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/FieldUpdate.h"

namespace corvane::NewItemTemplates {
namespace {

// Members with an empty initializer may be left out by a caller and then stay absent in the
// button; designated initializers must follow this declaration order.
struct ButtonParts {
    std::string id;
    std::string label;
    ButtonAction action;
    std::optional<std::string> color{};
    std::optional<std::string> url{};
    std::optional<std::string> bundleId{};
    std::optional<std::vector<CycleState>> states{};
};

ButtonConfig makeButton(ButtonParts parts) {
    ButtonConfig button;
    button.id = std::move(parts.id);
    button.label = std::move(parts.label);
    // Icon and action text both come from the same action, so a caller cannot pass a pair that
    // disagrees.
    button.icon = std::string(editingSymbol(parts.action));
    button.color = std::move(parts.color);
    button.action = std::string(codec::rawText(parts.action));
    button.url = std::move(parts.url);
    button.bundleId = std::move(parts.bundleId);
    button.states = std::move(parts.states);
    return button;
}

}  // namespace

std::vector<CycleState> cycleStates() { return {CycleState{.label = "State 1"}, CycleState{.label = "State 2"}}; }

namespace detail {

ButtonConfig button(std::string id, ButtonAction action, std::optional<std::string> color) {
    std::optional<std::vector<CycleState>> states;
    // Other actions leave the states absent rather than holding an empty list.
    if (action == ButtonAction::cycle) states = cycleStates();
    return makeButton({.id = std::move(id),
                       .label = std::string(editingLabel(action)),
                       .action = action,
                       .color = std::move(color),
                       .states = std::move(states)});
}

ButtonGroup section(std::string id) {
    ButtonGroup group;
    group.id = std::move(id);
    group.label = "New Section";
    return group;
}

ConfigPage page(std::string id, std::size_t position) {
    ConfigPage page;
    page.id = std::move(id);
    // Position 0 gives "Page 1".
    page.label = "Page " + std::to_string(position + 1);
    return page;
}

// Does not look at folderPath: the header's template turns folders away before it draws an id.
ButtonConfig launchApp(std::string id, const DockApp& app) {
    return makeButton(
        {.id = std::move(id), .label = app.label, .action = ButtonAction::launchApp, .bundleId = app.bundleId});
}

ButtonConfig switchTab(std::string id, const BrowserTab& tab) {
    // A title with surrounding spaces is kept as it is; only a blank one gives way.
    std::string label = FieldUpdate::isBlank(tab.title) ? tab.displayDomain() : tab.title;
    return makeButton(
        {.id = std::move(id), .label = std::move(label), .action = ButtonAction::switchTab, .url = tab.url});
}

}  // namespace detail
}  // namespace corvane::NewItemTemplates
