#pragma once

#include "core/model/DiscoveryConfig.h"
#include "host/config/DiscoveryGroupInjection.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane {

// What the configuration service needs of the discovery service: running the providers of
// the deck's discovery block when the deck is fully loaded.
class DiscoveryRunning {
public:
    virtual ~DiscoveryRunning() = default;

    // Runs every provider of the block off the main thread and gives the discovered groups by
    // target page. Absent when a later run replaced this one before it ended. Never fails.
    virtual QCoro::Task<std::optional<DiscoveredGroups>> runDiscovery(DiscoveryConfig config) = 0;
};

}  // namespace corvane
