#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What a Bluetooth LE advertisement carries.
struct BLEAdvertisement {
    std::vector<std::string> serviceUUIDs;
    std::string localName;

    bool operator==(const BLEAdvertisement&) const = default;
};

// This computer's Bluetooth LE controller in the peripheral role, as far as advertising goes.
// Its state and the outcome of each advertising start arrive through the handlers, on the main
// thread; a new manager reports its first state once it knows it.
class BluetoothPeripheral {
public:
    enum class State { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

    struct Handlers {
        std::function<void(State)> stateChanged;
        // Nothing on success, else why advertising could not start.
        std::function<void(const std::optional<std::string>& error)> advertisingStarted;
    };
    using Factory = std::function<std::unique_ptr<BluetoothPeripheral>(Handlers)>;

    virtual ~BluetoothPeripheral() = default;

    virtual State state() const = 0;
    // Advertises the data, replacing what this manager advertised before.
    virtual void startAdvertising(const BLEAdvertisement& advertisement) = 0;
};

}  // namespace corvane
