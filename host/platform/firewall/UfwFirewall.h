#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"

#include <QtCore/QString>

#include <optional>
#include <string_view>

namespace corvane {

// ufw, read from its files where they are readable: "etc/ufw/ufw.conf" (ENABLED), the default
// incoming policy in "etc/default/ufw", and the user's rules ("etc/ufw/user.rules" and
// "user6.rules", readable by root alone on most systems). The first rule for incoming TCP
// connections to the listener's port (on any interface or the listener's) decides; without one
// the default policy does. Rules that cannot be read leave a dropping policy's answer unknown.
class UfwFirewall final : public ApplicationFirewall {
public:
    explicit UfwFirewall(QString root = QStringLiteral("/"));

    Status status() const override;
    BlockAllStatus blockAllStatus() const override;
    ApplicationAccess applicationAccess(const Listener& listener) const override;
    std::string name() const override { return "ufw"; }

    // The decision of one "### tuple ###" line of the rules for the listener; absent when the
    // rule does not concern it.
    static std::optional<ApplicationAccess> ruleDecision(std::string_view tuple, const Listener& listener);

private:
    QString root_;
};

}  // namespace corvane
