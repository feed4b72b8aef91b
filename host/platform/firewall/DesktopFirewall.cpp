/*
 * Picks one of two firewalls in status() and passes the other questions to it. Until status() has
 * found one, those questions answer unknown and the name is empty.
 */
#include "host/platform/firewall/DesktopFirewall.h"

namespace corvane {

ApplicationFirewall::Status DesktopFirewall::status() const {
    active_ = nullptr;
    const Status firewalld = firewalld_.status();
    if (firewalld == Status::enabled) {
        active_ = &firewalld_;
        return firewalld;
    }
    const Status ufw = ufw_.status();
    // An unknown ufw is chosen too, even when firewalld's own state is unknown.
    if (ufw != Status::disabled) {
        active_ = &ufw_;
        return ufw;
    }
    // Neither runs; a firewalld that could not be asked leaves the answer open.
    if (firewalld == Status::unknown) active_ = &firewalld_;
    // Only disabled or unknown can reach this line; with disabled, active_ stays null.
    return firewalld;
}

ApplicationFirewall::BlockAllStatus DesktopFirewall::blockAllStatus() const {
    return active_ ? active_->blockAllStatus() : BlockAllStatus::unknown;
}

ApplicationFirewall::ApplicationAccess DesktopFirewall::applicationAccess(const Listener& listener) const {
    return active_ ? active_->applicationAccess(listener) : ApplicationAccess::unknown;
}

}  // namespace corvane
