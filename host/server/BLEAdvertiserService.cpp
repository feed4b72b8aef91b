// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/editing/IdentityRules.h"

#include "host/server/BLEAdvertiserService.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcBLE, "corvane.BLEAdvertiser")

// The same UUID a page's beacon trigger for "host" stands for.
constexpr std::string_view serviceUUID = IdentityRules::hostBeaconServiceUUID;

}  // namespace

// Only stores its arguments; Bluetooth is first touched in startAdvertising(). The computer name
// is held by reference and has to outlive the service.
BLEAdvertiserService::BLEAdvertiserService(BluetoothPeripheral::Factory makePeripheralManager,
                                           const ComputerName& computerName, QObject* parent)
    : QObject(parent), makePeripheralManager_(std::move(makePeripheralManager)), computerName_(computerName) {}

BLEAdvertiserService::~BLEAdvertiserService() = default;

void BLEAdvertiserService::startAdvertising() {
    if (peripheralManager_) {
        qCDebug(lcBLE, "BLE peripheral manager already initialized");
        return;
    }
    // The manager has to report its state after the factory returns: until this assignment
    // peripheralManager_ is null, and beginAdvertising() would return without starting.
    peripheralManager_ = makePeripheralManager_({
        .stateChanged = [this](BluetoothPeripheral::State state) { peripheralManagerDidUpdateState(state); },
        .advertisingStarted =
            [this](const std::optional<std::string>& error) { peripheralManagerDidStartAdvertising(error); },
    });
    qCInfo(lcBLE, "Initializing BLE peripheral manager");
}

void BLEAdvertiserService::peripheralManagerDidUpdateState(BluetoothPeripheral::State state) {
    using State = BluetoothPeripheral::State;
    switch (state) {
        case State::poweredOn:
            qCInfo(lcBLE, "Bluetooth powered on");
            // This only requests advertising. The flag turns true later, when
            // peripheralManagerDidStartAdvertising() reports no error.
            beginAdvertising();
            break;
        case State::poweredOff:
            qCWarning(lcBLE, "Bluetooth powered off");
            setAdvertising(false);
            break;
        case State::unauthorized:
            qCWarning(lcBLE, "Bluetooth unauthorized");
            setAdvertising(false);
            break;
        case State::unsupported:
            qCWarning(lcBLE, "Bluetooth unsupported on this device");
            setAdvertising(false);
            break;
        case State::unknown:
        // Neither state settles whether Bluetooth is usable, so the flag keeps its value until a
        // definite state follows.
        case State::resetting: break;
    }
}

void BLEAdvertiserService::beginAdvertising() {
    if (!peripheralManager_ || peripheralManager_->state() != BluetoothPeripheral::State::poweredOn) return;
    // The name is read at each start, so a renamed computer is advertised under its new name after
    // the next power-on. Without a localized name, the fallback is used.
    const std::string name = computerName_.localizedName().value_or(std::string(fallbackName));
    const std::string uuid(serviceUUID);
    qCInfo(lcBLE, "Started BLE advertising as '%s' with service UUID %s", name.c_str(), uuid.c_str());
    peripheralManager_->startAdvertising({.serviceUUIDs = {uuid}, .localName = name});
}

// The outcome of the request made in beginAdvertising(). A failure is not retried here; the next
// poweredOn report makes a new request.
void BLEAdvertiserService::peripheralManagerDidStartAdvertising(const std::optional<std::string>& error) {
    if (error) {
        qCWarning(lcBLE, "Failed to start BLE advertising: %s", error->c_str());
        setAdvertising(false);
        return;
    }
    qCInfo(lcBLE, "BLE advertising started successfully");
    setAdvertising(true);
}

void BLEAdvertiserService::setAdvertising(bool advertising) {
    // Repeated reports, such as poweredOff followed by unauthorized, emit a single signal.
    if (isAdvertising_ == advertising) return;
    isAdvertising_ = advertising;
    Q_EMIT stateChanged();
}

}  // namespace corvane
