#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/server/NetworkWarning.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Looks for the two causes of unreachable hosts that the host can see for itself: an IPv4
// address shared by a point-to-point link and another interface, and a firewall that blocks
// incoming connections. Runs synchronously on the caller's thread; the firewall may be asked
// up to three questions.
class NetworkDiagnostics {
public:
    NetworkDiagnostics(const NetworkInterfaceSource& interfaces, const ApplicationFirewall& firewall,
                       std::string applicationPath)
        : interfaces_(interfaces), firewall_(firewall), applicationPath_(std::move(applicationPath)) {}

    // The duplicate-address warnings in the order the system lists the addresses, then at
    // most one firewall warning.
    std::vector<NetworkWarning> checkForIssues() const;

private:
    using DuplicateAddress = std::pair<std::string, std::vector<std::string>>;
    std::vector<DuplicateAddress> detectDuplicateIPv4Addresses() const;
    std::optional<NetworkWarning> diagnoseFirewall() const;

    const NetworkInterfaceSource& interfaces_;
    const ApplicationFirewall& firewall_;
    std::string applicationPath_;
};

}  // namespace corvane
