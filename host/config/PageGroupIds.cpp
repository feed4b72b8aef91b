#include "host/config/PageGroupIds.h"

#include <algorithm>

namespace corvane {

void PageGroupIds::follow(const Config& deck) {
    const ConfigPages& pages = deck.pages;
    pages_.resize(pages.size());
    for (std::size_t place = 0; place < pages.size(); ++place) {
        Page& known = pages_[place];
        if (pages.isWatched(place, known.page)) continue;
        const ConfigPage& page = pages[place];
        known.page = pages.watch(place);
        known.id = page.id;
        known.groupIds.clear();
        for (const ButtonItem& entry : page.buttons) {
            if (const ButtonGroup* group = entry.group()) known.groupIds.push_back(group->id);
        }
    }
}

std::vector<std::size_t> PageGroupIds::placesOf(const DiscoveredGroups& given,
                                                const std::set<std::string>& groupIds) const {
    std::vector<std::size_t> places;
    for (std::size_t place = 0; place < pages_.size(); ++place) {
        const Page& page = pages_[place];
        const bool shows =
            std::ranges::any_of(page.groupIds, [&](const std::string& id) { return groupIds.contains(id); });
        if (shows || given.contains(page.id)) places.push_back(place);
    }
    return places;
}

}  // namespace corvane
