#include "host/config/DiscoveredGroupsCache.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace corvane {

namespace {

// The pages whose discovered entries differ between the two, with their entries in `after`; a
// page `after` no longer has is given no entries.
DiscoveredGroups changedDiscoveryPages(const DiscoveredGroups& before, const DiscoveredGroups& after) {
    DiscoveredGroups changed;
    for (const auto& [pageId, entries] : after) {
        const auto previous = before.find(pageId);
        if (previous == before.end() || previous->second != entries) changed.emplace(pageId, entries);
    }
    for (const auto& [pageId, entries] : before) {
        if (!after.contains(pageId)) changed.emplace(pageId, DiscoveredEntries{});
    }
    return changed;
}

}  // namespace

void DiscoveredGroupsCache::beginFullLoad(const DiscoveryConfig& block) {
    if (!runner_ || block != block_) groups_.clear();
    block_ = block;
}

Config DiscoveredGroupsCache::withGroups(const Config& deck, const DiscoveredGroups& newGroups) {
    DiscoveredGroups changed = changedDiscoveryPages(groups_, newGroups);
    std::set<std::string> groupIds;
    for (const DiscoveredGroups* groups : {&std::as_const(groups_), &newGroups}) {
        for (const auto& [pageId, entries] : *groups) {
            if (!changed.contains(pageId)) continue;
            for (const ButtonItem& entry : entries) {
                if (const ButtonGroup* group = entry.group()) groupIds.insert(group->id);
            }
        }
    }
    // A page that kept its groups but shows one with the id of a changed group is written too,
    // so that stripping that id does not take the group from it.
    const auto listed = [&](const ButtonItem& entry) { return entry.group() && groupIds.contains(entry.group()->id); };
    for (const auto& [pageId, entries] : newGroups) {
        if (!changed.contains(pageId) && std::ranges::any_of(entries, listed)) changed.emplace(pageId, entries);
    }
    pageGroupIds_.follow(deck);
    Config working = deck;
    DiscoveryGroupInjection::replace(groupIds, changed, working, pageGroupIds_.placesOf(changed, groupIds));
    return working;
}

void DiscoveredGroupsCache::restore(Saved saved) {
    groups_ = std::move(saved.groups);
    block_ = std::move(saved.block);
}

}  // namespace corvane
