#pragma once

#include "core/model/Config.h"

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

}  // namespace corvane::ShownButtons
