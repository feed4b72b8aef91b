#pragma once

#include <string>

namespace corvane {

// A firewall on this computer, asked whether it lets phones reach the host's listener. Each
// answer may be unknown when the firewall cannot be asked or answers something unexpected.
class ApplicationFirewall {
public:
    enum class Status { enabled, disabled, unknown };
    enum class BlockAllStatus { blockingAll, notBlockingAll, unknown };
    enum class ApplicationAccess { permitted, blocked, unknown };

    // The host's listener: its TCP port, and the network interface phones reach it through
    // (empty when the host has none).
    struct Listener {
        int port = 0;
        std::string interfaceName;
    };

    virtual ~ApplicationFirewall() = default;

    // Enabled when a firewall is running; disabled when none was found.
    virtual Status status() const = 0;
    virtual BlockAllStatus blockAllStatus() const = 0;
    // Whether incoming connections to the listener are let in.
    virtual ApplicationAccess applicationAccess(const Listener& listener) const = 0;
    // The firewall's name as the warnings show it ("firewalld", "ufw"); empty while none runs.
    virtual std::string name() const { return {}; }
};

// A computer without a firewall.
class NoApplicationFirewall final : public ApplicationFirewall {
public:
    Status status() const override { return Status::disabled; }
    BlockAllStatus blockAllStatus() const override { return BlockAllStatus::unknown; }
    ApplicationAccess applicationAccess(const Listener&) const override { return ApplicationAccess::unknown; }
};

}  // namespace corvane
