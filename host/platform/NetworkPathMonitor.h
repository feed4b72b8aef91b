#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// Whether the network can carry traffic to and from this computer.
enum class NetworkPathStatus { satisfied, unsatisfied };

// Watches the network path of every interface. A new monitor reports the status it finds
// first, then every change, each from the event loop. Destroying it stops the reports.
class NetworkPathMonitor {
public:
    using Handler = std::function<void(NetworkPathStatus)>;
    // Makes a monitor reporting to the handler; nothing when the system offers no way to
    // watch the path.
    using Factory = std::function<std::unique_ptr<NetworkPathMonitor>(Handler handler)>;

    virtual ~NetworkPathMonitor() = default;
};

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
