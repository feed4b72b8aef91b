#pragma once

#include "host/platform/bluetooth/BluetoothPeripheral.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A controller for tests: it makes peripheral managers that report the state the test sets
// and record what they are asked to advertise.
class SimulatedBluetooth {
public:
    BluetoothPeripheral::Factory factory();

    // Reports the state to every manager made so far.
    void setState(BluetoothPeripheral::State state);
    // The error the next advertising start reports; nothing means success.
    void failNextStart(std::string error) { nextStartError_ = std::move(error); }

    int managersMade() const { return managersMade_; }
    const std::vector<BLEAdvertisement>& advertisements() const { return advertisements_; }

private:
    class Peripheral;

    BluetoothPeripheral::State state_ = BluetoothPeripheral::State::unknown;
    std::vector<Peripheral*> managers_;
    int managersMade_ = 0;
    std::vector<BLEAdvertisement> advertisements_;
    std::optional<std::string> nextStartError_;
};

}  // namespace corvane
