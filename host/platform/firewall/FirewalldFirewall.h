#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"

#include <QtDBus/QDBusConnection>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// firewalld, asked over D-Bus (the system bus where it runs). It runs when its name has an
// owner; it blocks everything in panic mode; it lets the listener in when the zone of the
// listener's interface (the default zone for an interface in none) is the trusted zone or
// opens the listener's TCP port, alone or in a range. Every call waits at most `callTimeout`;
// an error or a late answer gives unknown.
class FirewalldFirewall final : public ApplicationFirewall {
public:
    static constexpr std::string_view serviceName = "org.fedoraproject.FirewallD1";

    explicit FirewalldFirewall(QDBusConnection bus = QDBusConnection::systemBus(),
                               std::chrono::milliseconds callTimeout = std::chrono::seconds{2});

    Status status() const override;
    BlockAllStatus blockAllStatus() const override;
    ApplicationAccess applicationAccess(const Listener& listener) const override;
    std::string name() const override { return "firewalld"; }

    // Whether a port entry of firewalld ("8765" or "8000-9000") holds the port.
    static bool portEntryHolds(std::string_view entry, int port);

private:
    std::optional<std::string> zoneOf(const std::string& interfaceName) const;

    QDBusConnection bus_;
    std::chrono::milliseconds callTimeout_;
};

}  // namespace corvane
