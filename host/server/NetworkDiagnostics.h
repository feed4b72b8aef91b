#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/server/NetworkWarning.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Looks for the two causes of unreachable hosts that the host can see for itself: an IPv4
// address shared by a point-to-point link and another interface, and a firewall that blocks
// incoming connections to the host's listener. Runs synchronously on the caller's thread; the
// firewall may be asked up to three questions, each bounded in time.
class NetworkDiagnostics {
public:
    // `listener` tells the listener's port and interface at the moment of a check.
    NetworkDiagnostics(const NetworkInterfaceSource& interfaces, const ApplicationFirewall& firewall,
                       std::function<ApplicationFirewall::Listener()> listener)
        : interfaces_(interfaces), firewall_(firewall), listener_(std::move(listener)) {}

    // The duplicate-address warnings in the order the system lists the addresses, then at
    // most one firewall warning.
    std::vector<NetworkWarning> checkForIssues() const;

private:
    using DuplicateAddress = std::pair<std::string, std::vector<std::string>>;
    std::vector<DuplicateAddress> detectDuplicateIPv4Addresses() const;
    std::optional<NetworkWarning> diagnoseFirewall() const;

    const NetworkInterfaceSource& interfaces_;
    const ApplicationFirewall& firewall_;
    std::function<ApplicationFirewall::Listener()> listener_;
};

}  // namespace corvane
