/*
 * Keeps two indexes in step with a deck, page id to places and the set of places with groups, so
 * that placesOf answers without reading the deck. Each slot in pages_ records what it put into the
 * indexes, and unindex uses that record to take it out again. Places are positions in the deck
 * that follow saw last, so follow has to run before placesOf is asked about a new deck.
 */
#include "host/config/PageGroupIds.h"

#include <algorithm>
#include <utility>

namespace corvane {

void PageGroupIds::follow(const Config& deck) {
    const ConfigPages& pages = deck.pages;
    // Dropped places leave the indexes before the resize, since unindex still needs their records.
    for (std::size_t place = pages.size(); place < pages_.size(); ++place) unindex(place);
    pages_.resize(pages.size());
    for (std::size_t place = 0; place < pages.size(); ++place) {
        Page& known = pages_[place];
        if (pages.isWatched(place, known.page)) continue;
        unindex(place);
        const ConfigPage& page = pages[place];
        known.page = pages.watch(place);
        known.id = page.id;
        known.groupIds.clear();
        for (const ButtonItem& entry : page.buttons) {
            if (const ButtonGroup* group = entry.group()) known.groupIds.push_back(group->id);
        }
        placesById_[known.id].push_back(place);
        if (!known.groupIds.empty()) placesWithGroups_.insert(place);
        known.indexed = true;
    }
}

void PageGroupIds::unindex(std::size_t place) {
    Page& known = pages_[place];
    // A slot fresh from the resize was never indexed and has nothing to take out.
    if (!std::exchange(known.indexed, false)) return;
    const auto found = placesById_.find(known.id);
    std::erase(found->second, place);
    if (found->second.empty()) placesById_.erase(found);
    placesWithGroups_.erase(place);
}

std::vector<std::size_t> PageGroupIds::placesOf(const DiscoveredGroups& given,
                                                const std::set<std::string>& groupIds) const {
    std::vector<std::size_t> places;
    for (const std::size_t place : placesWithGroups_) {
        const Page& page = pages_[place];
        if (std::ranges::any_of(page.groupIds, [&](const std::string& id) { return groupIds.contains(id); }))
            places.push_back(place);
    }
    for (const auto& [pageId, entries] : given) {
        if (const auto found = placesById_.find(pageId); found != placesById_.end()) {
            places.insert(places.end(), found->second.begin(), found->second.end());
        }
    }
    // A place can come in by group and again by page id: 4, 7 and then 2, 4 become 2, 4, 7.
    std::ranges::sort(places);
    const auto repeated = std::ranges::unique(places);
    places.erase(repeated.begin(), repeated.end());
    return places;
}

}  // namespace corvane
