/*
 * Hands out path monitors that add themselves to the owner's list when built and leave it when
 * destroyed, so the owner must outlive both the factory and its monitors.
 */
#include "tests/host/support/simulated/SimulatedNetworkPaths.h"

#include <algorithm>
#include <utility>

namespace corvane {

class SimulatedNetworkPaths::Monitor final : public NetworkPathMonitor {
public:
    Monitor(SimulatedNetworkPaths& owner, Handler handler) : owner_(owner), handler_(std::move(handler)) {
        owner_.monitors_.push_back(this);
        ++owner_.monitorsMade_;
    }
    ~Monitor() override { std::erase(owner_.monitors_, this); }

    void report(NetworkPathStatus status) const { handler_(status); }

private:
    SimulatedNetworkPaths& owner_;
    Handler handler_;
};

NetworkPathMonitor::Factory SimulatedNetworkPaths::factory() {
    return [this](NetworkPathMonitor::Handler handler) -> std::unique_ptr<NetworkPathMonitor> {
        if (!available_) return nullptr;
        return std::make_unique<Monitor>(*this, std::move(handler));
    };
}

void SimulatedNetworkPaths::report(NetworkPathStatus status) const {
    // Loops over a copy: a handler that makes another monitor would grow monitors_ and invalidate
    // the iterators.
    for (const Monitor* monitor : std::vector(monitors_)) monitor->report(status);
}

}  // namespace corvane
