#pragma once

#include "host/platform/WiFiNetworkSource.h"

namespace corvane {

// A network name set by the test; a change reaches the observers at once.
class SimulatedWiFiNetworkSource final : public WiFiNetworkSource {
public:
    std::optional<std::string> networkName() const override { return name_; }
    std::unique_ptr<Observation> observe(std::function<void()> observer) override {
        return observers_.observe(std::move(observer));
    }

    void setNetworkName(std::optional<std::string> name) {
        if (name_ == name) return;
        name_ = std::move(name);
        observers_.notify();
    }

private:
    std::optional<std::string> name_;
    ObserverList<> observers_;
};

}  // namespace corvane
