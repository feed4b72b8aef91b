#pragma once

#include "core/model/Config.h"
#include "host/discovery/DiscoveredGroups.h"

#include <optional>
#include <vector>

namespace corvane {

// The injected groups of a deck that changes a few pages at a time (the configured deck after
// an edit), as DiscoveryGroupInjection::injectedGroups gives them, read again only from the
// pages the deck does not share with the deck read last. It keeps that deck's pages alive, so a
// page that changes afterwards is a page of another address.
class InjectedGroupsIndex {
public:
    const DiscoveredGroups& of(const Config& deck);

private:
    std::optional<ConfigPages> read_;
    // The injected entries of each page of `read_`, by place.
    std::vector<DiscoveredEntries> byPlace_;
    DiscoveredGroups groups_;
};

}  // namespace corvane
