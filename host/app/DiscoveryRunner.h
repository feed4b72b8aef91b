#pragma once

#include "host/config/DiscoveryRunning.h"
#include "host/discovery/DiscoveryService.h"

namespace corvane {

// The discovery service as the configuration service runs it at each full load.
class DiscoveryRunner final : public DiscoveryRunning {
public:
    explicit DiscoveryRunner(DiscoveryService& service) : service_(service) {}

    QCoro::Task<std::optional<DiscoveredGroups>> runDiscovery(DiscoveryConfig config) override {
        return service_.runDiscovery(std::move(config));
    }

private:
    DiscoveryService& service_;
};

}  // namespace corvane
