#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace corvane {

// What went wrong with the phone link's listener, with a short text for the menu and a
// long one for users.
struct ServerError {
    // The listener could not be created; `description` is the system's reason.
    struct FailedToStart {
        std::string description;
        bool operator==(const FailedToStart&) const = default;
    };
    struct PortInUse {
        std::int64_t port = 0;
        bool operator==(const PortInUse&) const = default;
    };
    struct InvalidPort {
        std::int64_t port = 0;
        bool operator==(const InvalidPort&) const = default;
    };
    // A phone's connection failed; `description` is the system's reason.
    struct ConnectionFailed {
        std::string description;
        bool operator==(const ConnectionFailed&) const = default;
    };
    // The listener stopped; the server retries by itself. `text` says why or when.
    struct ListenerFailed {
        std::string text;
        bool operator==(const ListenerFailed&) const = default;
    };

    std::variant<FailedToStart, PortInUse, InvalidPort, ConnectionFailed, ListenerFailed> value;

    static ServerError failedToStart(std::string description) { return {FailedToStart{std::move(description)}}; }
    static ServerError portInUse(std::int64_t port) { return {PortInUse{port}}; }
    static ServerError invalidPort(std::int64_t port) { return {InvalidPort{port}}; }
    static ServerError connectionFailed(std::string description) { return {ConnectionFailed{std::move(description)}}; }
    static ServerError listenerFailed(std::string text) { return {ListenerFailed{std::move(text)}}; }

    // Whether the listener stays down until it is started again (a new start or the health
    // check's restart): the server retries only a listener that failed while it ran.
    bool waitsForRestart() const {
        return std::holds_alternative<FailedToStart>(value) || std::holds_alternative<PortInUse>(value) ||
               std::holds_alternative<InvalidPort>(value);
    }

    std::string shortMessage() const;
    std::string errorDescription() const;

    bool operator==(const ServerError&) const = default;
};

}  // namespace corvane
