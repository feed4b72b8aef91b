#pragma once

#include "core/model/Config.h"

#include <optional>
#include <utility>

namespace corvane::ShownButtons {

// Calls `visit` with each button the page shows (ConfigPage::allButtons() without the copies
// and the sorting of group members), until it returns true; returns whether one did.
template <class Visit>
bool any(const ConfigPage& page, Visit&& visit) {
    for (const ButtonItem& entry : page.buttons) {
        if (const ButtonConfig* button = entry.button()) {
            if (button->isVisible() && visit(*button)) return true;
        } else if (const ButtonGroup* group = entry.group(); group->isVisible()) {
            for (const ButtonConfig& member : group->buttons) {
                if (member.isVisible() && visit(member)) return true;
            }
        }
    }
    return false;
}

// The first button the deck's pages show (each page's allButtons(), in deck order) for which
// `matches` holds, copying only the page that holds it. `matches` must not depend on what
// stamping gives a group's members (its id and colour): the pages are searched unstamped first.
template <class Matches>
std::optional<ButtonConfig> first(const Config& deck, Matches&& matches) {
    for (const ConfigPage& page : deck.pages) {
        if (!any(page, matches)) continue;
        for (ButtonConfig& button : page.allButtons()) {
            if (matches(std::as_const(button))) return std::move(button);
        }
    }
    return std::nullopt;
}

}  // namespace corvane::ShownButtons
