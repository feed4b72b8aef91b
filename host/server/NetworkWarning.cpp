#include "host/server/NetworkWarning.h"

#include "host/platform/base/Overloaded.h"

namespace corvane {

std::string joinedInterfaceNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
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
                       "). Remote connections may fail. Disable one interface or assign different IPs in System "
                       "Settings → Network.";
            },
            [](const FirewallBlockAll&) {
                return std::string(
                    "macOS Firewall is blocking all incoming connections, including Corvane. Open System Settings → "
                    "Network → Firewall → Options and turn off Block all incoming connections.");
            },
            [](const FirewallBlocked&) {
                return std::string(
                    "macOS Firewall is blocking incoming connections to Corvane. Open System Settings → Network → "
                    "Firewall → Options and allow incoming connections for Corvane.");
            },
            [](const FirewallAccessUnknown&) {
                return std::string(
                    "Corvane could not determine whether macOS Firewall permits incoming connections. Check System "
                    "Settings → Network → Firewall → Options if device discovery is unavailable.");
            },
        },
        value);
}

}  // namespace corvane
