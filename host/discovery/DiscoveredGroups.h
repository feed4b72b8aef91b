#pragma once

#include "core/model/ButtonItem.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace corvane {

// Discovered groups by the id of the page that shows them: each page's group entries (every
// one a group with `provider` set), in order.
using DiscoveredGroups = std::map<std::string, std::vector<ButtonItem>>;

// Appends each page's entries of `groups` to the end of that page's list in `into`.
inline void appendGroups(DiscoveredGroups& into, DiscoveredGroups groups) {
    for (auto& [pageId, entries] : groups) {
        auto& list = into[pageId];
        list.insert(list.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    }
}

}  // namespace corvane
