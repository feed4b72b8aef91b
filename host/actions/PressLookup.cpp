/*
 * Resolves an id by asking one source after another; each answers with an empty optional when it
 * does not know the id, so the first hit wins where two sources share one. Live items and
 * navigation buttons are returned by value, a deck button outside a group as a pointer into the
 * deck. Nothing is kept between calls.
 */
#include "host/actions/PressLookup.h"

#include "core/model/Config.h"
#include "host/config/HostConfigReading.h"

#include <algorithm>

namespace corvane::PressLookup {

namespace {

// Searches one live list with the given key function. An absent list counts as an empty one, and
// among items with the same key the first is copied into the target.
template <class Item, class Key>
std::optional<Target> firstListed(const std::optional<std::vector<Item>>& items, std::string_view id, Key key) {
    if (!items) return std::nullopt;
    const auto found = std::ranges::find_if(*items, [&](const Item& item) { return key(item) == id; });
    if (found == items->end()) return std::nullopt;
    return Target{*found};
}

std::optional<Target> liveItem(const Config& deck, std::string_view id) {
    if (auto tab = firstListed(deck.browserTabs, id, [](const BrowserTab& tab) { return tab.id; })) return tab;
    if (auto window = firstListed(deck.vscodeWindows, id, [](const VSCodeWindow& window) { return window.id; }))
        return window;
    if (auto space = firstListed(deck.macSpaces, id, [](const MacSpace& space) { return space.id; })) return space;
    return firstListed(deck.dockApps, id, [](const DockApp& item) { return item.bundleId; });
}

std::optional<Target> deckButton(const HostConfigReading& served, std::string_view id) {
    const std::optional<std::size_t> page = served.effectivePageHoldingButton(id);
    if (!page) return std::nullopt;
    const std::optional<ListedButton> listed = served.effective()->pages[*page].findButtonIncludingHidden(id);
    if (!listed) return std::nullopt;
    // A button outside a group is passed on as the deck holds it; a group member has to be stored
    // by value, since its copy is made here.
    if (!listed->group) return Target{listed->button};
    return Target{listed->copy()};
}

template <class Entry>
std::optional<Target> firstNavButton(const std::vector<Entry>& entries, std::string_view id) {
    // The behavior is part of the test, so an entry with the right id but another behavior is
    // passed over and the search goes on.
    const auto found = std::ranges::find_if(
        entries, [&](const Entry& entry) { return entry.id == id && entry.behavior == NavBehavior::button; });
    if (found == entries.end()) return std::nullopt;
    return Target{ButtonConfig::synthetic(found->id, found->label, found->action, found->prompt)};
}

std::optional<Target> navigationButton(const Config& deck, std::string_view id) {
    if (!deck.nav) return std::nullopt;
    if (auto item = firstNavButton(deck.nav->items, id)) return item;
    // Reached only when no bar item matched, so a bar item wins over a menu entry with the same
    // id. Entries keep the order of their bar items.
    std::vector<NavMenuItem> menuEntries;
    for (const NavItem& item : deck.nav->items)
        if (item.menu) menuEntries.insert(menuEntries.end(), item.menu->begin(), item.menu->end());
    return firstNavButton(menuEntries, id);
}

}  // namespace

std::optional<Target> find(const HostConfigReading& served, std::string_view id) {
    const Config& deck = *served.effective();
    if (auto item = liveItem(deck, id)) return item;
    if (auto button = deckButton(served, id)) return button;
    return navigationButton(deck, id);
}

}  // namespace corvane::PressLookup
