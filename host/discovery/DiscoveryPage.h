#pragma once

#include "host/discovery/DiscoveredItem.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane {

// One answer of a discovery provider. `DiscoveryPage{items}` offers no further items.
struct DiscoveryPage {
    // In the provider's order; one page may hold items of several groups.
    std::vector<DiscoveredItem> items{};
    // Group key → the provider's opaque cursor for that group's next items. A group without
    // a cursor is complete.
    std::map<std::string, std::string> cursors{};
    // Group key → the group's total number of items, where the provider knows it.
    std::map<std::string, std::int64_t> totalCounts{};

    bool operator==(const DiscoveryPage&) const = default;
};

}  // namespace corvane
