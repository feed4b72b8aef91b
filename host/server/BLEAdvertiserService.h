#pragma once

#include "host/platform/bluetooth/BluetoothPeripheral.h"
#include "host/platform/network/ComputerName.h"

#include <QtCore/QObject>

#include <memory>
#include <string_view>

namespace corvane {

// Makes the computer visible to nearby phones as a Bluetooth LE peripheral advertising the
// host's fixed service UUID and the computer's name, for the phone's beacon triggers. It
// carries no connection data. Started once; from then on it follows the Bluetooth power
// state by itself and advertises again whenever Bluetooth is powered on.
class BLEAdvertiserService final : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view fallbackName = "Corvane";

    BLEAdvertiserService(BluetoothPeripheral::Factory makePeripheralManager, const ComputerName& computerName,
                         QObject* parent = nullptr);
    ~BLEAdvertiserService() override;

    // Creates the peripheral manager on the first call; later calls only log.
    void startAdvertising();

    // The last advertising start succeeded and Bluetooth has not gone away since.
    bool isAdvertising() const { return isAdvertising_; }

Q_SIGNALS:
    void stateChanged();

private:
    void peripheralManagerDidUpdateState(BluetoothPeripheral::State state);
    void peripheralManagerDidStartAdvertising(const std::optional<std::string>& error);
    void beginAdvertising();
    void setAdvertising(bool advertising);

    BluetoothPeripheral::Factory makePeripheralManager_;
    const ComputerName& computerName_;
    std::unique_ptr<BluetoothPeripheral> peripheralManager_;
    bool isAdvertising_ = false;
};

}  // namespace corvane
