/*
 * Builds the list of network warnings from two sources: the interface list, checked for IPv4
 * addresses that appear more than once, and the firewall's answers. checkForIssues runs both
 * checks, logs what they find and appends the firewall's warning last. Asking the firewall is kept
 * apart from judging it: diagnoseFirewall gathers the answers and firewallWarning maps them to at
 * most one warning. Nothing is cached between calls, so each check reads its sources afresh.
 */
#include "host/server/NetworkDiagnostics.h"

#include <QtCore/QLoggingCategory>

#include <net/if.h>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcNetworkDiagnostics, "corvane.NetworkDiagnostics")

using Firewall = ApplicationFirewall;

// Weighs the answers from the widest to the narrowest. Each switch either returns a verdict or
// breaks to the next question, so `blockAll` counts only for an enabled firewall and `access` only
// when that firewall does not block everything. For example, enabled, notBlockingAll and permitted
// give no warning, while enabled with an unknown `blockAll` gives firewallAccessUnknown whatever
// `access` says.
std::optional<NetworkWarning> firewallWarning(Firewall::Status status, Firewall::BlockAllStatus blockAll,
                                              Firewall::ApplicationAccess access, const std::string& firewall,
                                              int port) {
    switch (status) {
        case Firewall::Status::disabled: return std::nullopt;
        case Firewall::Status::unknown: return NetworkWarning::firewallAccessUnknown(firewall, port);
        case Firewall::Status::enabled: break;
    }
    switch (blockAll) {
        case Firewall::BlockAllStatus::blockingAll: return NetworkWarning::firewallBlockAll(firewall);
        case Firewall::BlockAllStatus::unknown: return NetworkWarning::firewallAccessUnknown(firewall, port);
        case Firewall::BlockAllStatus::notBlockingAll: break;
    }
    switch (access) {
        case Firewall::ApplicationAccess::permitted: return std::nullopt;
        case Firewall::ApplicationAccess::blocked: return NetworkWarning::firewallBlocked(firewall, port);
        case Firewall::ApplicationAccess::unknown: break;
    }
    return NetworkWarning::firewallAccessUnknown(firewall, port);
}

// One interface entry that carries a given address. The flag is kept beside the name because the
// decision to report needs all entries of the address first.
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
                  "Remote connections may fail due to duplicate IP addresses. Check the network settings.");
    if (auto warning = diagnoseFirewall()) {
        qCWarning(lcNetworkDiagnostics, "%s", warning->message().c_str());
        warnings.push_back(std::move(*warning));
    }
    return warnings;
}

std::vector<NetworkDiagnostics::DuplicateAddress> NetworkDiagnostics::detectDuplicateIPv4Addresses() const {
    const auto list = interfaces_.addresses();
    // A missing list and an empty one are handled alike: no duplicates are reported, and the
    // caller still goes on to the firewall.
    if (!list || list->empty()) {
        qCWarning(lcNetworkDiagnostics, "Failed to get network interfaces via getifaddrs()");
        return {};
    }
    // Addresses in the order they first appear, each with every entry that carries it.
    std::vector<std::pair<std::string, std::vector<Holder>>> holders;
    for (const auto& entry : *list) {
        if (!entry.isIPv4() || (entry.flags & IFF_LOOPBACK)) continue;
        auto address = entry.ipv4Text();
        // Link-local addresses are chosen by each interface for itself and mean something only on
        // their own link, so a repeat is no conflict.
        if (!address || address->starts_with("169.254.")) continue;
        auto found = std::ranges::find(holders, *address, &decltype(holders)::value_type::first);
        // Inserting can reallocate the vector, so `found` takes the iterator that insert returns.
        // The linear search keeps the order of first appearance, which a sorted map would lose.
        if (found == holders.end()) found = holders.insert(holders.end(), {std::move(*address), {}});
        found->second.push_back({entry.name, (entry.flags & IFF_POINTOPOINT) != 0});
    }

    std::vector<DuplicateAddress> duplicates;
    for (auto& [address, entries] : holders) {
        if (entries.size() < 2) continue;
        std::vector<std::string> names;
        // This empties the names in `entries`; from here on only isPointToPoint may be read from
        // them.
        for (auto& holder : entries) names.push_back(std::move(holder.name));
        // Two Ethernet or Wi-Fi entries sharing an address are passed over, but if one of the
        // entries is a tunnel, the address is reported with the names of all its interfaces.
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
    // Asked once per check, so the access question and the warning text speak of the same port.
    // Without a callback a default Listener stands in.
    const Firewall::Listener listener = listener_ ? listener_() : Firewall::Listener{};
    const std::string name = firewall_.name();
    if (status == Firewall::Status::enabled) {
        const auto blockAll = firewall_.blockAllStatus();
        // The access question is put only when its answer can matter; otherwise `unknown` fills
        // the argument, and firewallWarning returns before reading it.
        const auto access = blockAll == Firewall::BlockAllStatus::notBlockingAll ? firewall_.applicationAccess(listener)
                                                                                 : Firewall::ApplicationAccess::unknown;
        auto warning = firewallWarning(status, blockAll, access, name, listener.port);
        if (!warning)
            qCInfo(lcNetworkDiagnostics, "The firewall (%s) lets phones reach port %d", name.c_str(), listener.port);
        return warning;
    }
    // The status is disabled or unknown here, and firewallWarning settles both in its first
    // switch, so the two `unknown` arguments are never looked at. No warning therefore means
    // disabled.
    auto warning = firewallWarning(status, Firewall::BlockAllStatus::unknown, Firewall::ApplicationAccess::unknown,
                                   name, listener.port);
    if (!warning) qCDebug(lcNetworkDiagnostics, "No firewall found");
    return warning;
}

}  // namespace corvane
