#pragma once

#include "core/model/ButtonItem.h"
#include "core/model/CopyOnWriteList.h"

#include <map>
#include <string>

namespace corvane {

// The discovered group entries of one page (every one a group with `provider` set), in order.
// Copies share the entries, so a copy of all discovered groups costs a pointer per entry.
using DiscoveredEntries = PageEntries;

// Discovered groups by the id of the page that shows them.
using DiscoveredGroups = std::map<std::string, DiscoveredEntries>;

// Appends each page's entries of `groups` to the end of that page's list in `into`.
inline void appendGroups(DiscoveredGroups& into, DiscoveredGroups groups) {
    for (auto& [pageId, entries] : groups) into[pageId].append(std::move(entries));
}

}  // namespace corvane
