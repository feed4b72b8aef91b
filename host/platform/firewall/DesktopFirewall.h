#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"

namespace corvane {

// The firewall that runs on this computer: firewalld where it runs, else ufw where it is
// enabled (or its state cannot be read), else none. Each status() looks again; the other
// questions go to the firewall that the last status() found.
class DesktopFirewall final : public ApplicationFirewall {
public:
    DesktopFirewall(const ApplicationFirewall& firewalld, const ApplicationFirewall& ufw)
        : firewalld_(firewalld), ufw_(ufw) {}

    Status status() const override;
    BlockAllStatus blockAllStatus() const override;
    ApplicationAccess applicationAccess(const Listener& listener) const override;
    std::string name() const override { return active_ ? active_->name() : std::string(); }

private:
    const ApplicationFirewall& firewalld_;
    const ApplicationFirewall& ufw_;
    mutable const ApplicationFirewall* active_ = nullptr;
};

}  // namespace corvane
