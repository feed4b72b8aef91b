#include "host/server/NetworkDiagnostics.h"

#include <QtCore/QLoggingCategory>

#include <net/if.h>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcNetworkDiagnostics, "corvane.NetworkDiagnostics")

using Firewall = ApplicationFirewall;

std::optional<NetworkWarning> firewallWarning(Firewall::Status status, Firewall::BlockAllStatus blockAll,
                                              Firewall::ApplicationAccess access) {
    switch (status) {
        case Firewall::Status::disabled: return std::nullopt;
        case Firewall::Status::unknown: return NetworkWarning::firewallAccessUnknown();
        case Firewall::Status::enabled: break;
    }
    switch (blockAll) {
        case Firewall::BlockAllStatus::blockingAll: return NetworkWarning::firewallBlockAll();
        case Firewall::BlockAllStatus::unknown: return NetworkWarning::firewallAccessUnknown();
        case Firewall::BlockAllStatus::notBlockingAll: break;
    }
    switch (access) {
        case Firewall::ApplicationAccess::permitted: return std::nullopt;
        case Firewall::ApplicationAccess::blocked: return NetworkWarning::firewallBlocked();
        case Firewall::ApplicationAccess::unknown: break;
    }
    return NetworkWarning::firewallAccessUnknown();
}

struct Holder {
    std::string name;
    bool isPointToPoint;
};

}  // namespace

std::vector<NetworkWarning> NetworkDiagnostics::checkForIssues() const {
    std::vector<NetworkWarning> warnings;
    const auto duplicates = detectDuplicateIPv4Addresses();
    for (const auto& [address, names] : duplicates) {
        qCWarning(lcNetworkDiagnostics, "⚠️ Duplicate IP detected: %s on interfaces: %s", address.c_str(),
                  joinedInterfaceNames(names).c_str());
        warnings.push_back(NetworkWarning::duplicateIP(address, names));
    }
    if (!duplicates.empty())
        qCWarning(lcNetworkDiagnostics,
                  "Remote connections may fail due to duplicate IP addresses. See System Settings → Network.");
    if (auto warning = diagnoseFirewall()) {
        qCWarning(lcNetworkDiagnostics, "%s", warning->message().c_str());
        warnings.push_back(std::move(*warning));
    }
    return warnings;
}

std::vector<NetworkDiagnostics::DuplicateAddress> NetworkDiagnostics::detectDuplicateIPv4Addresses() const {
    const auto list = interfaces_.addresses();
    if (!list || list->empty()) {
        qCWarning(lcNetworkDiagnostics, "Failed to get network interfaces via getifaddrs()");
        return {};
    }
    // Addresses in the order they first appear, each with every entry that carries it.
    std::vector<std::pair<std::string, std::vector<Holder>>> holders;
    for (const auto& entry : *list) {
        if (!entry.isIPv4() || (entry.flags & IFF_LOOPBACK)) continue;
        auto address = entry.ipv4Text();
        if (!address || address->starts_with("169.254.")) continue;
        auto found = std::ranges::find(holders, *address, &decltype(holders)::value_type::first);
        if (found == holders.end()) found = holders.insert(holders.end(), {std::move(*address), {}});
        found->second.push_back({entry.name, (entry.flags & IFF_POINTOPOINT) != 0});
    }

    std::vector<DuplicateAddress> duplicates;
    for (auto& [address, entries] : holders) {
        if (entries.size() < 2) continue;
        std::vector<std::string> names;
        for (auto& holder : entries) names.push_back(std::move(holder.name));
        if (std::ranges::none_of(entries, &Holder::isPointToPoint)) {
            qCDebug(lcNetworkDiagnostics, "Same IP on physical interfaces %s - valid config",
                    joinedInterfaceNames(names).c_str());
            continue;
        }
        duplicates.emplace_back(std::move(address), std::move(names));
    }
    return duplicates;
}

std::optional<NetworkWarning> NetworkDiagnostics::diagnoseFirewall() const {
    const auto status = firewall_.status();
    if (status == Firewall::Status::enabled) {
        const auto blockAll = firewall_.blockAllStatus();
        const auto access = blockAll == Firewall::BlockAllStatus::notBlockingAll
                                ? firewall_.applicationAccess(applicationPath_)
                                : Firewall::ApplicationAccess::unknown;
        auto warning = firewallWarning(status, blockAll, access);
        if (!warning)
            qCInfo(lcNetworkDiagnostics,
                   "macOS Application Firewall is enabled and permits incoming connections to Corvane");
        return warning;
    }
    auto warning = firewallWarning(status, Firewall::BlockAllStatus::unknown, Firewall::ApplicationAccess::unknown);
    if (!warning) qCDebug(lcNetworkDiagnostics, "macOS Application Firewall is disabled");
    return warning;
}

}  // namespace corvane
