/*
 * Puts each kind of network warning into words, a short text and a long one with advice on what to
 * do. Both texts are chosen by visiting the variant with one lambda per alternative, so a new
 * alternative does not compile until both visits handle it. Every lambda must return the same
 * type, which is why bare literals are wrapped in std::string.
 */
#include "host/server/NetworkWarning.h"

#include "host/platform/base/Overloaded.h"

namespace corvane {

std::string joinedInterfaceNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        // The separator goes before every name but the first, so one name stands alone and an
        // empty list gives an empty text.
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::string NetworkWarning::shortMessage() const {
    return std::visit(Overloaded{
                          [](const DuplicateIP& warning) { return "Duplicate IP: " + warning.ip; },
                          [](const FirewallBlockAll&) { return std::string("Firewall blocking all connections"); },
                          [](const FirewallBlocked&) { return std::string("Firewall blocking Corvane"); },
                          [](const FirewallAccessUnknown&) { return std::string("Firewall access unavailable"); },
                      },
                      value);
}

std::string NetworkWarning::message() const {
    return std::visit(
        Overloaded{
            [](const DuplicateIP& warning) {
                return "IP address " + warning.ip + " is assigned to multiple interfaces (" +
                       joinedInterfaceNames(warning.interfaces) +
                       "). Remote connections may fail. Disable one interface or assign different IPs in the "
                       "network settings.";
            },
            [](const FirewallBlockAll& warning) {
                return "The firewall (" + warning.firewall +
                       ") is blocking all incoming connections, including Corvane. Turn its panic mode off: "
                       "firewall-cmd --panic-off";
            },
            [](const FirewallBlocked& warning) {
                const std::string port = std::to_string(warning.port);
                // Only the exact name "ufw" selects the ufw command; any other name gets the
                // firewall-cmd form. Port 8080 gives "sudo ufw allow 8080/tcp" or "firewall-cmd
                // --permanent --add-port=8080/tcp && firewall-cmd --reload". The reload is needed
                // because a permanent rule does not touch the running configuration by itself.
                const std::string command = warning.firewall == "ufw" ? "sudo ufw allow " + port + "/tcp"
                                                                      : "firewall-cmd --permanent --add-port=" + port +
                                                                            "/tcp && firewall-cmd --reload";
                return "The firewall (" + warning.firewall + ") is blocking incoming connections to Corvane on port " +
                       port + ". Open the port: " + command;
            },
            [](const FirewallAccessUnknown& warning) {
                // An unknown firewall has an empty name, which would leave a gap in the sentence.
                const std::string firewall = warning.firewall.empty() ? "the firewall" : warning.firewall;
                return "Corvane could not determine whether " + firewall + " lets phones reach port " +
                       std::to_string(warning.port) +
                       ". If phones cannot connect, allow incoming TCP connections to that port.";
            },
        },
        value);
}

}  // namespace corvane
