/*
 * Checks the advertiser's own decisions while a simulated publisher stands in for the responder. A
 * start opens a listener and publishes a registration for it; the test then reports ready,
 * registered, removed or failed by hand, and the advertiser's name, error and isAdvertising follow
 * those reports. The publisher keeps the registrations in order, so a test can tell an update from
 * a first publication and see that nothing was published when nothing should be.
 */
#include "host/server/BonjourAdvertiser.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedServicePublisher.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <QtNetwork/QTcpServer>

namespace corvane {
namespace {

constexpr unsigned int wifiFlags = IFF_UP | IFF_RUNNING | IFF_BROADCAST | IFF_MULTICAST;

// The advertiser's own logic, with the responder simulated.
class BonjourAdvertiserTest : public testing::Test {
protected:
    // Needs at least one publication: back() on an empty vector is undefined. Tests that could
    // have none check the size first.
    const ServiceRegistration& lastPublished() const { return publisher.published.back(); }

    // The advertiser comes last because it is built from the members above it, and so it is
    // destroyed first.
    SimulatedServicePublisher publisher;
    SimulatedNetworkInterfaceSource interfaces{std::vector{InterfaceAddress::ipv4("en0", "192.168.77.5", wifiFlags)}};
    SimulatedComputerName computerName{"Ada's Laptop"};
    QRCodeGenerator addresses{interfaces, computerName};
    BonjourAdvertiser advertiser{publisher, computerName, addresses};
};

TEST_F(BonjourAdvertiserTest, PublishesTheAdvertisingListenerWithTheTXTRecord) {
    advertiser.startAdvertising(9100, "123456");
    ASSERT_EQ(publisher.published.size(), 1u);
    ASSERT_TRUE(advertiser.listenerPort());
    EXPECT_EQ(
        lastPublished(),
        (ServiceRegistration{
            .name = "Ada's Laptop",
            .type = "_corvane._tcp",
            .domain = "local",
            .port = *advertiser.listenerPort(),
            .txtRecord =
                {{"vers", "1"}, {"port", "9100"}, {"proto", "ws"}, {"name", "Ada's Laptop"}, {"ip", "192.168.77.5"}},
        }));
    // Phones find the server's port in the TXT record; the registered port is that of a separate
    // listener and must not be the same.
    EXPECT_NE(*advertiser.listenerPort(), 9100);
    EXPECT_EQ(advertiser.advertisedName(), "Ada's Laptop");
    EXPECT_FALSE(advertiser.isAdvertising());  // until the responder reports the registration
}

// Without an address the "ip" key is left out altogether, not sent with an empty value. The
// substitute name is used in both places, the record's "name" entry and the registration itself.
TEST_F(BonjourAdvertiserTest, WithoutAddressOrNameTheRecordHasNoIPAndTheProductName) {
    interfaces.setAddresses(std::vector<InterfaceAddress>{});
    computerName.setName(std::nullopt);
    advertiser.startAdvertising(9100, "123456");
    const BonjourAdvertiser::TXTRecord expected = {
        {"vers", "1"}, {"port", "9100"}, {"proto", "ws"}, {"name", "Corvane Host"}};
    EXPECT_EQ(lastPublished().txtRecord, expected);
    EXPECT_EQ(lastPublished().name, "Corvane Host");
}

TEST_F(BonjourAdvertiserTest, OnceRegisteredAStartOnlyUpdatesTheRecordUnderTheNameInUse) {
    advertiser.startAdvertising(9100, "123456");
    // Kept to show that the second start goes on with the same listener and does not open another.
    const auto port = advertiser.listenerPort();
    publisher.reportRegistered("Ada's Laptop #2");  // renamed after a collision
    EXPECT_TRUE(advertiser.isAdvertising());
    EXPECT_EQ(advertiser.advertisedName(), "Ada's Laptop #2");

    // A start while registered acts as an update: it publishes again with the new port, but under
    // the name that the responder settled on. Asking for "Ada's Laptop" once more would ask for
    // the name that collided.
    advertiser.startAdvertising(9200, "654321");
    EXPECT_EQ(advertiser.listenerPort(), port);
    ASSERT_EQ(publisher.published.size(), 2u);
    EXPECT_EQ(lastPublished().name, "Ada's Laptop #2");
    EXPECT_EQ(lastPublished().port, port);
    // The record is an ordered list of pairs, so the position counts: "vers" is at index 0 and
    // "port" at 1.
    EXPECT_EQ(lastPublished().txtRecord[1], (std::pair<std::string, std::string>{"port", "9200"}));
    // The code given to the second start must not turn up in a value, not even as part of a longer
    // one.
    for (const auto& [key, value] : lastPublished().txtRecord) EXPECT_EQ(value.find("654321"), std::string::npos);
}

TEST_F(BonjourAdvertiserTest, ResponderEventsDriveThePublishedState) {
    int changes = 0;
    // Connected before the start, because the start itself sets the advertised name and that is
    // the first change counted.
    QObject::connect(&advertiser, &BonjourAdvertiser::stateChanged, [&] { ++changes; });
    advertiser.startAdvertising(9100, "123456");

    publisher.reportFailed("Daemon not running");
    EXPECT_EQ(advertiser.lastError(), "Daemon not running");
    // Ready alone clears the error; isAdvertising has to wait for the registered report.
    publisher.reportReady();
    EXPECT_EQ(advertiser.lastError(), std::nullopt);
    publisher.reportRegistered("Ada's Laptop");
    EXPECT_TRUE(advertiser.isAdvertising());
    publisher.reportRemoved("Ada's Laptop");
    EXPECT_FALSE(advertiser.isAdvertising());
    // Traced: start sets the name (1), failed sets the error (2), ready clears it (3), registered
    // turns advertising on (4) and removed turns it off (5).
    EXPECT_EQ(changes, 5);  // the name, then each event
}

TEST_F(BonjourAdvertiserTest, StopClearsEverythingAndAnUpdateAfterwardsIsIgnored) {
    host_test::LogCapture log;
    advertiser.startAdvertising(9100, "123456");
    publisher.reportFailed("Daemon not running");
    // Stopping withdraws the registration, closes the listener and forgets both the name and the
    // error, so nothing of the failed attempt shows afterwards.
    advertiser.stopAdvertising();
    EXPECT_EQ(publisher.withdrawals, 1);
    EXPECT_FALSE(advertiser.listenerPort());
    EXPECT_EQ(advertiser.advertisedName(), std::nullopt);
    EXPECT_EQ(advertiser.lastError(), std::nullopt);

    advertiser.updateTXTRecord(9100, "654321");
    // Still the one publication from the start: an update needs a running listener and does not
    // open one.
    EXPECT_EQ(publisher.published.size(), 1u);
    // Stopping when nothing runs is allowed, and it logs the usual line.
    advertiser.stopAdvertising();
    EXPECT_TRUE(log.contains("Cannot update TXT record - listener not running"));
    EXPECT_EQ(log.messages("Bonjour").back(), "Stopped Bonjour advertising");
}

}  // namespace
}  // namespace corvane
