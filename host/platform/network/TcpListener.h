#pragma once

#include <QtCore/QtGlobal>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

// Why a listener could not listen or stopped accepting: an errno value (EADDRINUSE when
// another socket holds the port) and the system's description.
struct ListenerFailure {
    int code = 0;
    std::string description;

    bool isAddressInUse() const { return code == EADDRINUSE; }
    bool operator==(const ListenerFailure&) const = default;
};

// A TCP listener on one port. It reports, from the event loop and never from inside start(),
// that it listens (ready) or that it failed; a failed listener accepts nothing more. Each
// accepted connection is handed over as a bare socket descriptor before anything has been
// read from it: the handler owns the descriptor and either takes it on or closes it.
// Destroying the listener stops it; no handler runs after that.
class TcpListener {
public:
    struct Handlers {
        std::function<void()> ready;
        std::function<void(const ListenerFailure&)> failed;
        std::function<void(qintptr descriptor)> newConnection;
    };
    // Makes a listener for the port; it starts listening on start().
    using Factory = std::function<std::unique_ptr<TcpListener>(std::uint16_t port, Handlers handlers)>;

    virtual ~TcpListener() = default;
    virtual void start() = 0;
};

}  // namespace corvane
