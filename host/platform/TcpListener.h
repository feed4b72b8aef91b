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

// Listeners for tests that never touch the network: each reports what the test tells it to.
class SimulatedTcpListeners {
public:
    class Listener;

    TcpListener::Factory factory();

    // Listeners made so far, and the ports they were made for.
    int listenersMade() const { return static_cast<int>(ports_.size()); }
    const std::vector<std::uint16_t>& ports() const { return ports_; }
    // Listeners that exist now (made and not yet destroyed), started or not.
    int liveListeners() const { return static_cast<int>(live_.size()); }

    // Reports to the newest live listener; does nothing when there is none.
    void reportReady() const;
    void reportFailed(const ListenerFailure& failure) const;

private:
    Listener* newest() const { return live_.empty() ? nullptr : live_.back(); }

    std::vector<std::uint16_t> ports_;
    std::vector<Listener*> live_;
};

}  // namespace corvane
