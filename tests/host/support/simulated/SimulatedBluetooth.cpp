/*
 * Makes peripheral managers that share one controller's state and logs. Each manager registers
 * itself when constructed and unregisters when destroyed, so the controller must outlive both its
 * factory and its managers.
 */
#include "tests/host/support/simulated/SimulatedBluetooth.h"

#include <algorithm>
#include <utility>

namespace corvane {

class SimulatedBluetooth::Peripheral final : public BluetoothPeripheral {
public:
    Peripheral(SimulatedBluetooth& controller, Handlers handlers)
        : controller_(controller), handlers_(std::move(handlers)) {
        controller_.managers_.push_back(this);
        // Never lowered, so destroyed managers still count.
        ++controller_.managersMade_;
    }
    ~Peripheral() override { std::erase(controller_.managers_, this); }

    State state() const override { return controller_.state_; }

    void startAdvertising(const BLEAdvertisement& advertisement) override {
        controller_.advertisements_.push_back(advertisement);
        // The exchange clears the error as it is handed over, so one failure affects one start and
        // the next succeeds.
        handlers_.advertisingStarted(std::exchange(controller_.nextStartError_, std::nullopt));
    }

    void report(State state) const { handlers_.stateChanged(state); }

private:
    SimulatedBluetooth& controller_;
    Handlers handlers_;
};

BluetoothPeripheral::Factory SimulatedBluetooth::factory() {
    return [this](BluetoothPeripheral::Handlers handlers) {
        return std::make_unique<Peripheral>(*this, std::move(handlers));
    };
}

void SimulatedBluetooth::setState(BluetoothPeripheral::State state) {
    state_ = state;
    // Loops over a copy, because a handler that makes a manager would grow the list being walked.
    for (const Peripheral* manager : std::vector(managers_)) manager->report(state);
}

}  // namespace corvane
