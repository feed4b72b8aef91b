/*
 * Drives the Bluetooth advertiser against a simulated peripheral manager and checks what it
 * advertises as the radio's state changes. Calling startAdvertising makes the manager, but the
 * advertisement goes out when the state turns to poweredOn, so a test starts the service first and
 * then feeds it states. The simulation keeps a list of the advertisements it was given, which the
 * tests read next to isAdvertising: the list tells what was sent so far, the flag what holds now.
 */
#include "host/server/BLEAdvertiserService.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedBluetooth.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using State = BluetoothPeripheral::State;

const BLEAdvertisement hostAdvertisement(std::string name) {
    return {.serviceUUIDs = {"A7E8F3B1-4C2D-4F5E-9A1B-8D3C6E7F0A2B"}, .localName = std::move(name)};
}

// The service is declared last because its initializer uses the two simulations; members are
// destroyed in reverse, so it is also gone before they are.
class BLEAdvertiserServiceTest : public testing::Test {
protected:
    SimulatedBluetooth bluetooth;
    SimulatedComputerName computerName{"Ada's Laptop"};
    BLEAdvertiserService service{bluetooth.factory(), computerName};
};

TEST_F(BLEAdvertiserServiceTest, AdvertisesTheServiceAndNameOncePoweredOn) {
    service.startAdvertising();
    EXPECT_EQ(bluetooth.managersMade(), 1);
    EXPECT_TRUE(bluetooth.advertisements().empty());  // waits for the state

    bluetooth.setState(State::poweredOn);
    EXPECT_EQ(bluetooth.advertisements(), std::vector{hostAdvertisement("Ada's Laptop")});
    EXPECT_TRUE(service.isAdvertising());
}

TEST_F(BLEAdvertiserServiceTest, ASecondStartCreatesNothing) {
    host_test::LogCapture log;
    service.startAdvertising();
    bluetooth.setState(State::poweredOn);
    service.startAdvertising();
    EXPECT_EQ(bluetooth.managersMade(), 1);
    // Neither a second manager nor a second advertisement: the repeated start ends in the log line
    // checked below.
    EXPECT_EQ(bluetooth.advertisements().size(), 1u);
    EXPECT_TRUE(log.contains("BLE peripheral manager already initialized"));
}

TEST_F(BLEAdvertiserServiceTest, AdvertisesAgainAfterPowerOffAndOn) {
    service.startAdvertising();
    bluetooth.setState(State::poweredOn);
    bluetooth.setState(State::poweredOff);
    EXPECT_FALSE(service.isAdvertising());
    bluetooth.setState(State::poweredOn);
    EXPECT_TRUE(service.isAdvertising());
    // One entry for each time the power came on. Switching off clears the flag but leaves the
    // first entry in the list, and no new startAdvertising call was needed.
    EXPECT_EQ(bluetooth.advertisements().size(), 2u);
}

TEST_F(BLEAdvertiserServiceTest, WithoutAComputerNameItAdvertisesCorvane) {
    computerName.setName(std::nullopt);
    service.startAdvertising();
    bluetooth.setState(State::poweredOn);
    EXPECT_EQ(bluetooth.advertisements(), std::vector{hostAdvertisement("Corvane")});
}

TEST_F(BLEAdvertiserServiceTest, FailuresAndLostBluetoothStopAdvertising) {
    host_test::LogCapture log;
    service.startAdvertising();
    // Armed before the state change, because the start that is to fail happens in response to
    // poweredOn. It covers that one start: the loop's first poweredOn succeeds.
    bluetooth.failNextStart("Advertising not permitted");
    bluetooth.setState(State::poweredOn);
    EXPECT_FALSE(service.isAdvertising());
    EXPECT_TRUE(log.contains("Failed to start BLE advertising: Advertising not permitted"));

    // Each round powers on first, so that the lost state is seen to end a running advertisement
    // and not merely to find none.
    for (const State lost : {State::unsupported, State::unauthorized}) {
        bluetooth.setState(State::poweredOn);
        ASSERT_TRUE(service.isAdvertising());
        bluetooth.setState(lost);
        EXPECT_FALSE(service.isAdvertising());
    }
    bluetooth.setState(State::poweredOn);
    bluetooth.setState(State::resetting);  // changes nothing
    EXPECT_TRUE(service.isAdvertising());
}

}  // namespace
}  // namespace corvane
