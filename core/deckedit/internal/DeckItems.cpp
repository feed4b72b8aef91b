/*
 * Flattens the decoded deck into plain lists of buttons and ids, and picks display names, without
 * changing it or keeping state. Both buttonsOf overloads append through one helper, so a page
 * gives the same buttons alone as within a list.
 */
#include "core/deckedit/internal/DeckItems.h"

#include <algorithm>
#include <optional>

namespace corvane::DeckItems {
namespace {

std::string labelOrID(const std::optional<std::string>& label, const std::string& id) {
    return label && !label->empty() ? *label : id;
}

void appendButtons(const ConfigPage& page, std::vector<const ButtonConfig*>& buttons) {
    for (const ButtonItem& entry : page.buttons) {
        if (const ButtonConfig* single = entry.button()) {
            buttons.push_back(single);
            continue;
        }
        // An entry without a button must have a group, as the pointer is not tested. Entries a,
        // group of b and c, d give a, b, c, d.
        for (const ButtonConfig& member : entry.group()->buttons) buttons.push_back(&member);
    }
}

}  // namespace

std::vector<const ButtonConfig*> buttonsOf(const ConfigPage& page) {
    std::vector<const ButtonConfig*> buttons;
    appendButtons(page, buttons);
    return buttons;
}

std::vector<const ButtonConfig*> buttonsOf(const ConfigPages& pages) {
    std::vector<const ButtonConfig*> buttons;
    for (const ConfigPage& page : pages) appendButtons(page, buttons);
    return buttons;
}

std::vector<std::string> idsOf(const ButtonItem& entry) {
    if (const ButtonConfig* single = entry.button()) return {single->id};
    const ButtonGroup& group = *entry.group();
    std::vector<std::string> ids{group.id};
    for (const ButtonConfig& member : group.buttons) ids.push_back(member.id);
    return ids;
}

std::string nameOf(const ConfigPage& page) { return labelOrID(page.label, page.id); }

std::string nameOf(const ButtonGroup& group) { return labelOrID(group.label, group.id); }

std::string nameOf(const ButtonConfig& button) { return button.label.empty() ? button.id : button.label; }

bool navigationBarOpens(const Config& deck, std::string_view pageId) {
    if (!deck.nav) return false;
    // A page id on an item of another behavior does not count, and an item without one is passed
    // over before the id is read.
    return std::ranges::any_of(deck.nav->items, [&](const NavItem& item) {
        return item.behavior == NavBehavior::page && item.page && *item.page == pageId;
    });
}

}  // namespace corvane::DeckItems
