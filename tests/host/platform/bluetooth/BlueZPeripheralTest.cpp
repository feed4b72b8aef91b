/*
 * Runs the BlueZ peripheral against a fake bluetoothd on a private bus and checks the states and
 * advertising results it reports. The peripheral's callbacks append to two lists in the fixture,
 * and the tests wait for those lists to change, because the answers arrive over D-Bus while the
 * event loop runs. What the peripheral registered is then read from the fake, which keeps both a
 * history and the set active now.
 */
#include "host/platform/bluetooth/BlueZPeripheral.h"
#include "tests/host/platform/bluetooth/FakeBlueZ.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"

#include <gtest/gtest.h>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using State = BluetoothPeripheral::State;

constexpr const char* uuid = "A7E8F3B1-4C2D-4F5E-9A1B-8D3C6E7F0A2B";

class BlueZPeripheralTest : public testing::Test {
protected:
    std::unique_ptr<BluetoothPeripheral> makePeripheral() {
        // factory() returns a function that takes the callbacks and makes the peripheral. The
        // callbacks capture the fixture, so the peripheral must not outlive it; each test holds it
        // in a local variable.
        return BlueZPeripheral::factory(client)({
            .stateChanged = [this](State state) { states.push_back(state); },
            .advertisingStarted = [this](const std::optional<std::string>& error) { starts.push_back(error); },
        });
    }

    bool waitForState(State state) {
        // Only the newest state counts, so this returns at once when the wanted state is already
        // the last one reported.
        return host_test::waitUntil([&] { return !states.empty() && states.back() == state; });
    }

    bool advertise(BluetoothPeripheral& peripheral, const std::string& name) {
        // The count taken before the call tells this attempt's answer from earlier ones. An empty
        // optional as the newest entry means that advertising started without an error.
        const auto before = starts.size();
        peripheral.startAdvertising({.serviceUUIDs = {uuid}, .localName = name});
        return host_test::waitUntil([&] { return starts.size() > before; }) && !starts.back();
    }

    // Declared before the connection made from it, so it is destroyed after that connection.
    host_test::PrivateDBus bus;
    QDBusConnection client = bus.connect();
    std::vector<State> states;
    std::vector<std::optional<std::string>> starts;
};

TEST_F(BlueZPeripheralTest, RegistersTheAdvertisementBlueZReads) {
    host_test::FakeBlueZ bluez(bus.connect());
    bluez.start();
    const auto peripheral = makePeripheral();
    ASSERT_TRUE(waitForState(State::poweredOn));
    EXPECT_EQ(peripheral->state(), State::poweredOn);

    ASSERT_TRUE(advertise(*peripheral, "Ada's Laptop"));
    ASSERT_EQ(bluez.registrations().size(), 1u);
    const auto& registration = bluez.registrations().front();
    EXPECT_EQ(registration.path, QString::fromLatin1(BlueZPeripheral::advertisementPath));
    EXPECT_EQ(registration.type, "peripheral");
    EXPECT_EQ(registration.serviceUUIDs, QStringList{uuid});
    EXPECT_EQ(registration.localName, "Ada's Laptop");
}

TEST_F(BlueZPeripheralTest, FollowsThePowerAndRegistersAgain) {
    host_test::FakeBlueZ bluez(bus.connect());
    bluez.start();
    const auto peripheral = makePeripheral();
    ASSERT_TRUE(waitForState(State::poweredOn));
    ASSERT_TRUE(advertise(*peripheral, "Ada's Laptop"));

    bluez.setPowered(false);
    ASSERT_TRUE(waitForState(State::poweredOff));
    bluez.setPowered(true);
    ASSERT_TRUE(waitForState(State::poweredOn));
    ASSERT_TRUE(advertise(*peripheral, "Ada's Laptop"));
    // The history counts both rounds, but only one advertisement is active. The fake keeps a path
    // active through a power change and refuses it a second time, so the peripheral must have
    // unregistered the first advertisement before registering again.
    EXPECT_EQ(bluez.registrations().size(), 2u);
    EXPECT_EQ(bluez.active().size(), 1u);
    EXPECT_EQ(states, (std::vector<State>{State::poweredOn, State::poweredOff, State::poweredOn}));
}

TEST_F(BlueZPeripheralTest, OnlyBluetoothdCanReleaseTheAdvertisement) {
    host_test::FakeBlueZ bluez(bus.connect());
    bluez.start();
    const auto peripheral = makePeripheral();
    ASSERT_TRUE(waitForState(State::poweredOn));
    ASSERT_TRUE(advertise(*peripheral, "Ada's Laptop"));

    // Taken for a release by bluetoothd, this would skip unregistering before registering again.
    auto release =
        QDBusMessage::createMethodCall(client.baseService(), QString::fromLatin1(BlueZPeripheral::advertisementPath),
                                       QStringLiteral("org.bluez.LEAdvertisement1"), QStringLiteral("Release"));
    // The call comes over another connection from the private bus, not the one on which the fake
    // took the name org.bluez.
    QDBusPendingCallWatcher released(bus.connect().asyncCall(release, 5000));
    ASSERT_TRUE(host_test::waitUntil([&] { return released.isFinished(); }));
    EXPECT_FALSE(released.isError());
    // The fake still holds the advertisement, so this succeeds only if the peripheral unregisters
    // it first; otherwise the fake answers AlreadyExists.
    EXPECT_TRUE(advertise(*peripheral, "Ada's Laptop"));
    EXPECT_EQ(bluez.active().size(), 1u);
}

TEST_F(BlueZPeripheralTest, WithoutBluetoothdOrAnAdvertisingAdapterItIsUnsupported) {
    host_test::FakeBlueZ bluez(bus.connect());  // not started: no bluetoothd on the bus
    const auto peripheral = makePeripheral();
    ASSERT_TRUE(waitForState(State::unsupported));

    bluez.start();  // bluetoothd appears
    ASSERT_TRUE(waitForState(State::poweredOn));

    bluez.removeAdapter();
    ASSERT_TRUE(waitForState(State::unsupported));
    // advertise() gives false for a timeout as well as for an error, so the wait and the check are
    // separate here.
    peripheral->startAdvertising({.serviceUUIDs = {uuid}, .localName = "Ada's Laptop"});
    ASSERT_TRUE(host_test::waitUntil([&] { return !starts.empty(); }));
    EXPECT_TRUE(starts.back());  // an error
}

TEST_F(BlueZPeripheralTest, AnAdapterThatCannotAdvertiseIsUnsupported) {
    // The adapter is still listed and powered, but without the advertising manager interface.
    host_test::FakeBlueZ bluez(bus.connect(), false);
    bluez.start();
    const auto peripheral = makePeripheral();
    EXPECT_TRUE(waitForState(State::unsupported));
}

}  // namespace
}  // namespace corvane
