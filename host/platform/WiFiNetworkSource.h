#pragma once

#include "host/platform/ObserverList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// The name (SSID) of the Wi-Fi network the computer is joined to. The name is the last one
// the system announced, kept here, so reading it never waits for another process. Used from
// the main thread.
class WiFiNetworkSource {
public:
    virtual ~WiFiNetworkSource() = default;

    // Absent without a Wi-Fi device, without a network, or before the system has answered.
    virtual std::optional<std::string> networkName() const = 0;
    // Called when the kept name changed.
    [[nodiscard]] virtual std::unique_ptr<Observation> observe(std::function<void()> observer) = 0;
};

}  // namespace corvane
