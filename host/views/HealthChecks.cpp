/*
 * Turns what the host's services report into the statuses the health rows show. Each function
 * works from its arguments alone and tests conditions in order of precedence, so the first that
 * holds decides and later ones may assume the earlier did not. A pass may carry a short detail;
 * the other outcomes carry text telling the user what is wrong or what to do. The server check is
 * the widest, since it picks its text by the kind of error held in a variant.
 */
#include "host/views/HealthChecks.h"

#include "host/config/ConfigError.h"

#include <type_traits>

namespace corvane::HealthChecks {

// The reason comes first because without key events the other answers do not matter. A development
// build passes with "Debug build" even when a route is given.
CheckStatus accessibility(const std::string& unavailableReason, bool responding, bool debugBuild,
                          const std::string& route) {
    if (!unavailableReason.empty()) {
        return CheckStatus::fail(unavailableReason +
                                 " Text injection, keyboard shortcuts, and browser control need keyboard events.");
    }
    if (!responding) {
        return CheckStatus::warning("Not responding",
                                    "Keyboard events are available but the desktop does not answer when asked for its "
                                    "focused window. Restart Corvane Host from your desktop session.");
    }
    if (debugBuild) return CheckStatus::pass("Debug build");
    return CheckStatus::pass(route.empty() ? std::nullopt : std::optional<std::string>(route));
}

// `missingRoute` is read only when not permitted, and replaces the general sentence; an empty
// `route` passes with no detail.
CheckStatus automation(bool permitted, const std::string& route, const std::string& missingRoute) {
    if (permitted) return CheckStatus::pass(route.empty() ? std::nullopt : std::optional<std::string>(route));
    if (!missingRoute.empty()) return CheckStatus::fail(missingRoute);
    return CheckStatus::fail(
        "The window manager does not let other programs manage windows and workspaces (EWMH), or there is no X "
        "display. Window, workspace and app switching need an EWMH window manager.");
}

// An error wins over a button count, so a deck that loaded earlier cannot hide it. A count of zero
// still passes, as "0 buttons".
CheckStatus configuration(const std::optional<std::string>& errorDescription, std::optional<std::size_t> buttonCount) {
    if (errorDescription) return CheckStatus::fail(*errorDescription);
    if (!buttonCount) return CheckStatus::fail("No configuration loaded");
    return CheckStatus::pass(std::to_string(*buttonCount) + " buttons");
}

CheckStatus server(const ServerState& state) {
    // Shared by the two cases that can pass: no error, and a failed connection while the server
    // runs.
    const auto onPort = [&] { return CheckStatus::pass("port " + std::to_string(state.port)); };
    if (!state.error) {
        return state.running ? onPort() : CheckStatus::fail("Not running. Click Restart to start.");
    }
    // The branches are chosen at compile time for each alternative, so each may use fields only
    // its own type has. The last `else` takes whatever is not named above, at present
    // ListenerFailed; a new alternative without a `message` would not compile there.
    return std::visit(
        [&](const auto& error) -> CheckStatus {
            using Error = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<Error, PhoneLinkError::FailedToStart>) {
                return CheckStatus::fail("Could not start: " + error.description + ". Click Restart to retry.");
            } else if constexpr (std::is_same_v<Error, PhoneLinkError::PortInUse>) {
                return CheckStatus::fail("Port " + std::to_string(error.port) +
                                         " is in use by another application. Close the conflicting app or change the "
                                         "port in " +
                                         ConfigError::deckFileName() + ".");
            } else if constexpr (std::is_same_v<Error, PhoneLinkError::InvalidPort>) {
                return CheckStatus::fail("Port " + std::to_string(error.port) +
                                         " is invalid. Set a port between 1024 and 65535 in buttons.yaml.");
            } else if constexpr (std::is_same_v<Error, PhoneLinkError::ConnectionFailed>) {
                // One phone's connection failing says nothing about the listener, but a server
                // that is not running must not pass.
                return state.running ? onPort() : CheckStatus::fail("Not running. Click Restart to start.");
            } else {
                // The search is case-sensitive, hence two spellings. The wording of the message
                // decides the status: one holding "retrying" gives a warning with the message as
                // guidance, any other a failure whose message is not shown.
                const bool retrying = error.message.find("retrying") != std::string::npos ||
                                      error.message.find("Retrying") != std::string::npos;
                if (retrying) return CheckStatus::warning("Recovering", error.message);
                return CheckStatus::fail("Could not start. Click Restart to retry.");
            }
        },
        state.error->value);
}

// Advertising passes even if an earlier error is still recorded. An error counts only while the
// server runs; with it stopped, the row just waits.
CheckStatus discovery(const DiscoveryState& state, bool serverRunning) {
    if (state.advertising) return CheckStatus::pass(state.advertisedName);
    if (serverRunning) {
        if (state.lastError) return CheckStatus::fail("Discovery failed: " + *state.lastError);
        return CheckStatus::warning(
            "Not advertising",
            "Server is running but device discovery is not. This may be caused by a firewall blocking "
            "multicast DNS (UDP port 5353), or by the Avahi daemon not running.");
    }
    return CheckStatus::info("Waiting", "Discovery will start once the server is running.");
}

CheckStatus network(const std::vector<NetworkWarning>& warnings) {
    if (warnings.empty()) return CheckStatus::pass("No issues");
    std::string guidance;
    for (const NetworkWarning& warning : warnings) {
        // The line break goes before each further message, so the text does not end in a blank
        // line.
        if (!guidance.empty()) guidance += '\n';
        guidance += warning.message();
    }
    const std::size_t count = warnings.size();
    return CheckStatus::warning(std::to_string(count) + (count == 1 ? " warning" : " warnings"), guidance);
}

CheckStatus localIP(const std::optional<std::string>& address) {
    if (address) return CheckStatus::pass(*address);
    return CheckStatus::fail("No local IP detected. Check Wi-Fi connection.");
}

// Having no phone connected is information, not a fault; a negative count would also show as "0".
CheckStatus connectedDevices(int count) {
    if (count < 1) return CheckStatus::info("0", "No devices connected. Open Corvane on your iPhone.");
    return CheckStatus::pass(std::to_string(count));
}

}  // namespace corvane::HealthChecks
