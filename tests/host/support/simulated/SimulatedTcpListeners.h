#pragma once

#include "host/platform/network/TcpListener.h"

#include <cstdint>
#include <vector>

namespace corvane {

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
