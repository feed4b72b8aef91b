/*
 * Keeps running tallies of page, section and button ids, so that checking a deck's id rules costs
 * lookups rather than a walk over its pages. Adding and removing a page share one walk that
 * differs only in sign, and each id it meets updates the tallies of empty and repeated ids along
 * with its own count. Removal must therefore get the page with the ids and visibility it was added
 * with, or the tallies drift.
 */
#include "core/deckedit/DeckIds.h"

#include <unordered_set>

namespace corvane {

DeckIds::DeckIds(const ConfigPages& pages) {
    for (const ConfigPage& page : pages) add(page);
}

void DeckIds::add(const ConfigPage& page) { change(page, 1); }

void DeckIds::remove(const ConfigPage& page) { change(page, -1); }

void DeckIds::change(const ConfigPage& page, int by) {
    change(pages_, page.id, by);
    if (page.isVisible()) visiblePages_ += by;
    for (const ButtonItem& entry : page.buttons) {
        if (const ButtonConfig* button = entry.button()) {
            change(buttons_, button->id, by);
            continue;
        }
        const ButtonGroup& group = *entry.group();
        change(sections_, group.id, by);
        for (const ButtonConfig& member : group.buttons) change(buttons_, member.id, by);
    }
}

void DeckIds::change(Counts& counts, const std::string& id, int by) {
    if (id.empty()) empty_ += by;
    int& held = counts[id];
    // A count above one is one repeat for each id beyond the first.
    repeated_ -= std::max(held - 1, 0);
    held += by;
    // Taking the old excess out and putting the new one in works in both directions: going from 2
    // to 3 holders changes the total by -1 + 2 = 1, going from 2 to 1 by -1 + 0.
    repeated_ += std::max(held - 1, 0);
    // Entries at zero must go, or the defaulted comparison would tell apart two objects that hold
    // the same ids.
    if (held == 0) counts.erase(id);
}

int DeckIds::count(const Counts& counts, std::string_view id) {
    const auto found = counts.find(std::string(id));
    return found == counts.end() ? 0 : found->second;
}

bool DeckIds::holds(std::string_view id) const {
    return count(pages_, id) > 0 || count(sections_, id) > 0 || count(buttons_, id) > 0;
}

bool DeckIds::passesIdRules(const Config& deck, const InjectedGroups& injected) const {
    if (deck.version != Config::supportedVersion || deck.pages.empty()) return false;
    if (repeated_ > 0 || empty_ > 0 || visiblePages_ == 0) return false;
    // Injected groups join only pages that exist, and must bring ids of their own.
    std::unordered_set<std::string> injectedSections;
    std::unordered_set<std::string> injectedButtons;
    for (const auto& [pageId, entries] : injected) {
        if (entries.empty() || !holdsPage(pageId)) continue;
        for (const ButtonItem& entry : entries) {
            const auto fresh = [](const Counts& counts, std::unordered_set<std::string>& seen, const std::string& id) {
                // The insertion comes last and fails on an id an earlier injected entry brought,
                // which the deck's own counts don't include.
                return !id.empty() && count(counts, id) == 0 && seen.insert(id).second;
            };
            if (const ButtonConfig* button = entry.button()) {
                if (!fresh(buttons_, injectedButtons, button->id)) return false;
                continue;
            }
            if (!fresh(sections_, injectedSections, entry.group()->id)) return false;
            for (const ButtonConfig& member : entry.group()->buttons) {
                if (!fresh(buttons_, injectedButtons, member.id)) return false;
            }
        }
    }
    if (deck.nav) {
        for (const NavItem& item : deck.nav->items) {
            if (item.behavior != NavBehavior::page) continue;
            // A hidden page is a valid target too, as only its id is looked up.
            if (!item.page || item.page->empty() || !holdsPage(*item.page)) return false;
        }
    }
    return true;
}

}  // namespace corvane
