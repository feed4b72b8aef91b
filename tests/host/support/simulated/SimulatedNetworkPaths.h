#pragma once

#include "host/platform/network/NetworkPathMonitor.h"

#include <vector>

namespace corvane {

// Monitors for tests: they report what the test tells them to.
class SimulatedNetworkPaths {
public:
    NetworkPathMonitor::Factory factory();

    // Without a way to watch the path, the factory makes no monitors.
    void setAvailable(bool available) { available_ = available; }

    int monitorsMade() const { return monitorsMade_; }
    int liveMonitors() const { return static_cast<int>(monitors_.size()); }
    // Reports the status to every live monitor.
    void report(NetworkPathStatus status) const;

private:
    class Monitor;

    bool available_ = true;
    int monitorsMade_ = 0;
    std::vector<Monitor*> monitors_;
};

}  // namespace corvane
