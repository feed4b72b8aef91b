/*
 * Sets an entry's last groups aside for reuse when its new page begins; after keepOnly, begin must
 * run again before add.
 */
#include "host/discovery/GroupBuilds.h"

namespace corvane {

void GroupBuilds::begin(const std::string& providerId) {
    Groups& groups = built_[providerId];
    earlier_ = std::exchange(groups, {});
    begun_ = &groups;
}

void GroupBuilds::keepOnly(const std::set<std::string>& providerIds) {
    std::erase_if(built_, [&](const auto& entry) { return !providerIds.contains(entry.first); });
    earlier_.clear();
    begun_ = nullptr;
}

}  // namespace corvane
