/*
 * Turns each kind of server error into English text: a short label for the menu and a longer
 * sentence with the reason or a remedy. Both methods visit the variant in `value` with one lambda
 * per alternative and no catch-all, so an alternative added to the variant does not compile until
 * both have a text for it.
 */
#include "host/server/ServerError.h"

#include "host/config/ConfigError.h"
#include "host/platform/base/Overloaded.h"

namespace corvane {

std::string ServerError::shortMessage() const {
    // std::visit needs the same return type from every lambda, which is why the fixed texts are
    // wrapped in std::string like the ones built with `+`.
    return std::visit(Overloaded{
                          [](const FailedToStart&) { return std::string("Server failed to start"); },
                          [](const PortInUse& error) { return "Port " + std::to_string(error.port) + " in use"; },
                          [](const InvalidPort& error) { return "Invalid port: " + std::to_string(error.port); },
                          [](const ConnectionFailed&) { return std::string("Connection failed"); },
                          [](const ListenerFailed&) { return std::string("Server listener failed"); },
                      },
                      value);
}

std::string ServerError::errorDescription() const {
    return std::visit(
        Overloaded{
            [](const FailedToStart& error) {
                return "Failed to start WebSocket server: " + error.description +
                       ". Check if another app is using the port.";
            },
            [](const PortInUse& error) {
                return "Port " + std::to_string(error.port) + " is already in use. Change the port in " +
                       ConfigError::deckFileName() + " or close the conflicting app.";
            },
            [](const InvalidPort& error) {
                // The number is printed as it was given, so 70000 or -1 shows unchanged. The range
                // is plain text, not taken from a constant.
                return "Invalid port number: " + std::to_string(error.port) + ". Port must be between 1024 and 65535.";
            },
            [](const ConnectionFailed& error) { return "Client connection failed: " + error.description; },
            [](const ListenerFailed& error) {
                return "WebSocket listener failed: " + error.text + ". Will attempt to restart.";
            },
        },
        value);
}

}  // namespace corvane
