#pragma once

#include "core/model/ButtonItem.h"
#include "core/model/Config.h"
#include "host/discovery/DiscoveredGroups.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// Places discovered button groups into a deck's pages, finds the placed ones, and removes
// groups by id. Pure functions over the deck they are given.
namespace DiscoveryGroupInjection {

// The page's injected groups (groups with a provider, also ones written in the deck file), in
// order.
DiscoveredEntries injectedEntries(const ConfigPage& page);
// The deck's injected groups, by page, in page order; pages without any are left out.
DiscoveredGroups injectedGroups(const Config& config);

// Appends each page's listed entries after the page's own; entries for pages the deck does
// not have are ignored. Nothing is de-duplicated: a caller that injects into a deck that may
// hold the groups already strips them first.
void inject(const DiscoveredGroups& groups, Config& config);

// Removes from every page the groups with these ids, injected or written in the deck file;
// plain buttons are never removed. A page keeps everything else, its transcriptions included.
void strip(const std::set<std::string>& groupIds, Config& config);

// Strips the groups with these ids and then injects `groups`, as strip and inject one after
// the other do. A page whose entries this leaves as they were is not written to, so it stays
// shared with the deck's copies.
void replace(const std::set<std::string>& groupIds, const DiscoveredGroups& groups, Config& config);
// The same, reading and writing only the pages at these places: no other page of the deck may
// show a listed group or be given entries.
void replace(const std::set<std::string>& groupIds, const DiscoveredGroups& groups, Config& config,
             const std::vector<std::size_t>& places);

}  // namespace DiscoveryGroupInjection

}  // namespace corvane
