#pragma once

#include <string>
#include <variant>
#include <vector>

namespace corvane {

// A network problem that keeps phones from reaching the host, found by NetworkDiagnostics,
// with a one-line text for the menu and a long one for the health check.
struct NetworkWarning {
    // One IPv4 address on several interfaces, one of them a point-to-point link.
    struct DuplicateIP {
        std::string ip;
        std::vector<std::string> interfaces;
        bool operator==(const DuplicateIP&) const = default;
    };
    // The firewall's name ("firewalld", "ufw"; empty when unknown) and the listener's port.
    struct FirewallBlockAll {
        std::string firewall;
        bool operator==(const FirewallBlockAll&) const = default;
    };
    struct FirewallBlocked {
        std::string firewall;
        int port = 0;
        bool operator==(const FirewallBlocked&) const = default;
    };
    struct FirewallAccessUnknown {
        std::string firewall;
        int port = 0;
        bool operator==(const FirewallAccessUnknown&) const = default;
    };

    std::variant<DuplicateIP, FirewallBlockAll, FirewallBlocked, FirewallAccessUnknown> value;

    static NetworkWarning duplicateIP(std::string ip, std::vector<std::string> interfaces) {
        return {DuplicateIP{std::move(ip), std::move(interfaces)}};
    }
    static NetworkWarning firewallBlockAll(std::string firewall) { return {FirewallBlockAll{std::move(firewall)}}; }
    static NetworkWarning firewallBlocked(std::string firewall, int port) {
        return {FirewallBlocked{std::move(firewall), port}};
    }
    static NetworkWarning firewallAccessUnknown(std::string firewall, int port) {
        return {FirewallAccessUnknown{std::move(firewall), port}};
    }

    std::string shortMessage() const;
    std::string message() const;

    bool operator==(const NetworkWarning&) const = default;
};

// Interface names as the warnings and their log lines list them: joined with ", ".
std::string joinedInterfaceNames(const std::vector<std::string>& names);

}  // namespace corvane
