#pragma once

#include "host/discovery/DiscoveredGroupSettings.h"
#include "host/discovery/DiscoveredGroups.h"
#include "host/discovery/DiscoveredItem.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Everything a discovered group is built from: equal sources build equal groups.
struct GroupSource {
    std::vector<DiscoveredItem> items;
    DiscoveredGroupSettings settings;
    bool hasMore = false;
    std::optional<std::int64_t> totalCount;
    // The producing entry's type.
    std::string providerType;

    bool operator==(const GroupSource&) const = default;
};

// The groups built from each provider entry's last discovered page, each kept with its
// source. A group found again from an equal source is handed out as it was, shared with the
// decks that show it: a provider that signals a change in one group costs that group's
// building, comparing and diffing, not its others'. Main thread only.
class GroupBuilds {
public:
    // Starts the groups of a new page of the entry: until the next start, its groups of the
    // page before may be handed out again, and only the groups added from now on are kept.
    void begin(const std::string& providerId);

    // Appends to `into` the group for `key` built from `source`: the one built before for the
    // begun entry when that was built from an equal source, otherwise `build(source)` (a copy
    // of it; the source is kept).
    template <class Build>
    void add(DiscoveredEntries& into, const std::string& key, GroupSource source, Build&& build) {
        const auto earlier = earlier_.find(key);
        DiscoveredEntries entry;
        if (earlier != earlier_.end() && earlier->second.source == source) {
            entry = earlier->second.entry;
        } else {
            entry.emplace_back(build(GroupSource(source)));
        }
        into.insertShared(into.end(), entry, 0);
        begun_->insert_or_assign(key, Built{std::move(source), std::move(entry)});
    }

    // Forgets the groups of every entry but these.
    void keepOnly(const std::set<std::string>& providerIds);

private:
    struct Built {
        GroupSource source;
        // The group, alone.
        DiscoveredEntries entry;
    };
    using Groups = std::map<std::string, Built>;

    // Provider id → the groups of its last page.
    std::map<std::string, Groups> built_;
    // The begun entry's groups: those of its page before, and those of the page now.
    Groups earlier_;
    Groups* begun_ = nullptr;
};

}  // namespace corvane
