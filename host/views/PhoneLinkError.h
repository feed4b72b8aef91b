#pragma once

#include <string>
#include <variant>

namespace corvane {

// The phone link server's last start, listener or connection problem, as the health check
// reads it.
struct PhoneLinkError {
    struct FailedToStart {
        std::string description;
        bool operator==(const FailedToStart&) const = default;
    };
    struct PortInUse {
        int port = 0;
        bool operator==(const PortInUse&) const = default;
    };
    struct InvalidPort {
        int port = 0;
        bool operator==(const InvalidPort&) const = default;
    };
    struct ConnectionFailed {
        std::string description;
        bool operator==(const ConnectionFailed&) const = default;
    };
    // The listener failed; while the server restarts it on its own the message says it is
    // retrying.
    struct ListenerFailed {
        std::string message;
        bool operator==(const ListenerFailed&) const = default;
    };

    std::variant<FailedToStart, PortInUse, InvalidPort, ConnectionFailed, ListenerFailed> value;

    bool operator==(const PhoneLinkError&) const = default;
};

}  // namespace corvane
