#pragma once

#include "core/model/DiscoveryConfig.h"
#include "host/config/DiscoveryGroupInjection.h"

namespace corvane {

// What the configuration service needs of the discovery service: running the providers of
// the deck's discovery block when the deck is fully loaded.
class DiscoveryRunning {
public:
    virtual ~DiscoveryRunning() = default;

    // Runs every provider of the block (synchronously: providers may start tools and wait
    // for them) and returns the discovered groups by target page. Never fails.
    virtual DiscoveredGroups runDiscovery(const DiscoveryConfig& config) = 0;
};

}  // namespace corvane
