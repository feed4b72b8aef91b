/*
 * Makes listeners that open no socket and enter themselves in the owner's live list until
 * destroyed. The owner must outlive its factory and listeners, which refer back to it.
 */
#include "tests/host/support/simulated/SimulatedTcpListeners.h"

#include <algorithm>
#include <utility>

namespace corvane {

class SimulatedTcpListeners::Listener final : public TcpListener {
public:
    Listener(SimulatedTcpListeners& owner, Handlers handlers) : owner_(owner), handlers_(std::move(handlers)) {
        owner_.live_.push_back(this);
    }
    ~Listener() override { std::erase(owner_.live_, this); }

    // Nothing happens on start; readiness comes only from reportReady().
    void start() override {}

    void ready() const { handlers_.ready(); }
    void failed(const ListenerFailure& failure) const { handlers_.failed(failure); }

private:
    SimulatedTcpListeners& owner_;
    Handlers handlers_;
};

TcpListener::Factory SimulatedTcpListeners::factory() {
    return [this](std::uint16_t port, TcpListener::Handlers handlers) {
        // Ports are never removed, so listenersMade() still counts destroyed listeners.
        ports_.push_back(port);
        return std::make_unique<Listener>(*this, std::move(handlers));
    };
}

void SimulatedTcpListeners::reportReady() const {
    // If the newest listener is destroyed, the one made before it receives the reports.
    if (const Listener* listener = newest()) listener->ready();
}

void SimulatedTcpListeners::reportFailed(const ListenerFailure& failure) const {
    if (const Listener* listener = newest()) listener->failed(failure);
}

}  // namespace corvane
