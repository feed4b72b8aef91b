#pragma once

#include "core/model/Config.h"
#include "host/discovery/DiscoveredGroups.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

// The id of each page of a deck and the ids of the groups it shows, kept between decks: a page
// the next deck holds at the same place is not read again, so following a deck that shares
// all but a few pages reads those few, and finding the places of a few pages or groups reads
// only the pages that show groups. Holds no page alive.
class PageGroupIds {
public:
    // Takes in `deck`, reading only its pages not read before at their place.
    void follow(const Config& deck);

    // The places of the pages of the deck followed last that `given` has entries for or that
    // show a group with one of these ids, in page order.
    std::vector<std::size_t> placesOf(const DiscoveredGroups& given, const std::set<std::string>& groupIds) const;

private:
    struct Page {
        std::weak_ptr<const ConfigPage> page;
        std::string id;
        std::vector<std::string> groupIds;
        // Whether the indexes below hold the page.
        bool indexed = false;
    };

    // Takes the page at `place` out of the indexes, before it is replaced or dropped.
    void unindex(std::size_t place);

    std::vector<Page> pages_;
    // Page id → the places of the pages with that id.
    std::unordered_map<std::string, std::vector<std::size_t>> placesById_;
    // The places of the pages that show a group.
    std::set<std::size_t> placesWithGroups_;
};

}  // namespace corvane
