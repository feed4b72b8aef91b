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
    struct FirewallBlockAll {
        bool operator==(const FirewallBlockAll&) const = default;
    };
    struct FirewallBlocked {
        bool operator==(const FirewallBlocked&) const = default;
    };
    struct FirewallAccessUnknown {
        bool operator==(const FirewallAccessUnknown&) const = default;
    };

    std::variant<DuplicateIP, FirewallBlockAll, FirewallBlocked, FirewallAccessUnknown> value;

    static NetworkWarning duplicateIP(std::string ip, std::vector<std::string> interfaces) {
        return {DuplicateIP{std::move(ip), std::move(interfaces)}};
    }
    static NetworkWarning firewallBlockAll() { return {FirewallBlockAll{}}; }
    static NetworkWarning firewallBlocked() { return {FirewallBlocked{}}; }
    static NetworkWarning firewallAccessUnknown() { return {FirewallAccessUnknown{}}; }

    std::string shortMessage() const;
    std::string message() const;

    bool operator==(const NetworkWarning&) const = default;
};

// Interface names as the warnings and their log lines list them: joined with ", ".
std::string joinedInterfaceNames(const std::vector<std::string>& names);

}  // namespace corvane
