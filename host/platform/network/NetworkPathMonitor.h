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

}  // namespace corvane
