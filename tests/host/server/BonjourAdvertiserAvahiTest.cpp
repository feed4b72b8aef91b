/*
 * Runs the advertiser on the real Avahi client and reads back over mDNS what it registered. The
 * fixture's tests need a responder announced through the environment and are skipped without one,
 * while the last test plays a missing, appearing and vanishing responder in a child process on a
 * private bus. Registration completes some time after startAdvertising returns, so the tests wait
 * for isAdvertising or lastError before they look at anything else.
 */
#include "host/platform/network/AvahiServicePublisher.h"
#include "host/server/BonjourAdvertiser.h"
#include "tests/host/server/AvahiBrowser.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>

#include <iostream>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The flags of an ordinary network interface that is up, running and able to multicast; with them
// the simulated en0 supplies the "ip" entry of the TXT record.
constexpr unsigned int wifi = IFF_UP | IFF_RUNNING | IFF_BROADCAST | IFF_MULTICAST;
const QString serviceType = QStringLiteral("_corvane._tcp");

// Each test program shares the responder with the others running at the same time, so every
// test advertises under a name of its own.
std::string uniqueName(const std::string& label) { return "Corvane Test " + label + " " + std::to_string(getpid()); }

// The host's advertiser with the real Avahi client, on the system bus the test sees.
struct AvahiAdvertising {
    explicit AvahiAdvertising(const std::string& name) : computerName(name) {}

    // The order of these members matters: `addresses` is built from the first two and `advertiser`
    // from the publisher, the name and the addresses, so each must come after what it uses and is
    // destroyed before it.
    SimulatedNetworkInterfaceSource interfaces{std::vector{InterfaceAddress::ipv4("en0", "192.168.77.5", wifi)}};
    SimulatedComputerName computerName;
    QRCodeGenerator addresses{interfaces, computerName};
    AvahiServicePublisher publisher;
    BonjourAdvertiser advertiser{publisher, computerName, addresses};
};

class BonjourAvahiTest : public testing::Test {
protected:
    void SetUp() override {
        // An unset variable and an empty one count the same. Skipping in SetUp also keeps the
        // test's body from running, so the bodies can rely on a responder being there.
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_AVAHI_DAEMON")) {
            const QString why = qEnvironmentVariable("CORVANE_TEST_AVAHI_MISSING");
            GTEST_SKIP() << "needs the private mDNS responder of scripts/with-test-services"
                         << (why.isEmpty() ? std::string() : ", which cannot run here: " + why.toStdString());
        }
    }
};

TEST_F(BonjourAvahiTest, AdvertisesTheServiceAndClosesConnectionsToIt) {
    const std::string name = uniqueName("Advertise");
    AvahiAdvertising host(name);
    host.advertiser.startAdvertising(9100, "123456");
    ASSERT_TRUE(host_test::waitUntil([&] { return host.advertiser.isAdvertising(); }));
    EXPECT_EQ(host.advertiser.lastError(), std::nullopt);

    // The first answer will do, since the name belongs to this test and process alone.
    const auto service = host_test::browseUntil(serviceType, name, [](const auto&) { return true; });
    ASSERT_TRUE(service);
    EXPECT_EQ(service->type, "_corvane._tcp");
    EXPECT_EQ(service->domain, "local");
    // Two ports are in play: the service is registered with the port of the advertiser's own
    // listener, while 9100, the port given to startAdvertising, travels in the TXT record.
    EXPECT_EQ(service->port, host.advertiser.listenerPort());
    // The whole map is compared, so an additional entry, such as one with the pairing code
    // "123456", would fail the test.
    const std::map<std::string, std::string> expected = {
        {"vers", "1"}, {"port", "9100"}, {"proto", "ws"}, {"name", name}, {"ip", "192.168.77.5"}};
    EXPECT_EQ(service->txtRecord, expected);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(service->port));
    // The kernel completes the handshake for a listening socket, so this can succeed before the
    // advertiser has taken the connection; its closing is awaited separately below.
    ASSERT_TRUE(socket.waitForConnected(5000));
    EXPECT_TRUE(host_test::waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5s));
    // The connection is closed without a single byte having been sent on it.
    EXPECT_EQ(socket.readAll(), QByteArray());
}

TEST_F(BonjourAvahiTest, ANewPairingCodeRegistersAgainWithoutTheCode) {
    const std::string name = uniqueName("Update");
    AvahiAdvertising host(name);
    host.advertiser.startAdvertising(9100, "123456");
    ASSERT_TRUE(host_test::waitUntil([&] { return host.advertiser.isAdvertising(); }));

    // Emptied before the update, because the new record is built from the addresses of that
    // moment; the "ip" entry is therefore missing from the map expected below.
    host.interfaces.setAddresses(std::vector<InterfaceAddress>{});
    host.advertiser.updateTXTRecord(9200, "654321");
    // The name stays the same, so a browser may still come across the earlier record. Waiting for
    // port 9200 makes sure that the record compared is the new one.
    const auto service = host_test::browseUntil(serviceType, name, [](const host_test::BrowsedService& found) {
        return found.txtRecord.contains("port") && found.txtRecord.at("port") == "9200";
    });
    ASSERT_TRUE(service);
    const std::map<std::string, std::string> expected = {
        {"vers", "1"}, {"port", "9200"}, {"proto", "ws"}, {"name", name}};
    EXPECT_EQ(service->txtRecord, expected);
    EXPECT_EQ(host.advertiser.advertisedName(), name);
    EXPECT_TRUE(host.advertiser.isAdvertising());
}

TEST_F(BonjourAvahiTest, ANameInUseTakesAvahisAlternative) {
    const std::string name = uniqueName("Collision");
    AvahiServicePublisher other;
    bool otherRegistered = false;
    // This publisher is used without an advertiser around it. Just the registered report matters
    // here, so the other handlers stay empty.
    other.setHandlers(
        {.ready = {}, .registered = [&](const std::string&) { otherRegistered = true; }, .removed = {}, .failed = {}});
    other.publish(
        {.name = name, .type = "_corvane._tcp", .domain = "local", .port = 4000, .txtRecord = {{"vers", "1"}}});
    // The name has to be held before the advertiser asks for it; otherwise either of the two could
    // end up with the alternative name.
    ASSERT_TRUE(host_test::waitUntil([&] { return otherRegistered; }));

    AvahiAdvertising host(name);
    host.advertiser.startAdvertising(9100, "123456");
    ASSERT_TRUE(host_test::waitUntil([&] { return host.advertiser.isAdvertising(); }));
    // Avahi forms the alternative by adding " #2" to the name, and the advertiser has to report
    // the name in use, not the one it asked for.
    EXPECT_EQ(host.advertiser.advertisedName(), name + " #2");
    const auto service = host_test::browseUntil(serviceType, name + " #2", [](const auto&) { return true; });
    ASSERT_TRUE(service);
    // The port tells the two services apart: the other publisher registered 4000.
    EXPECT_EQ(service->port, host.advertiser.listenerPort());
}

// The scenario of the test below, run in a process of its own: Avahi's client reads the
// system bus address once per process, and this one must be a bus without a responder.
int advertiseWithoutResponder() {
    // Each step that goes wrong returns a number of its own, from 1 to 5, so the exit code tells
    // how far the scenario came; 0 is success.
    host_test::PrivateDBus bus;
    // Must come before AvahiAdvertising is made, since its publisher's client takes the bus
    // address from this variable.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    AvahiAdvertising host(uniqueName("Reconnect"));
    host.advertiser.startAdvertising(9100, "123456");
    if (!host_test::waitUntil([&] { return host.advertiser.lastError() == "Daemon not running"; })) return 1;
    if (host.advertiser.isAdvertising()) return 2;

    // The responder appears: the client connects and registers.
    const QString launcher = qEnvironmentVariable("CORVANE_TEST_AVAHI_DAEMON");
    // Without a launcher the scenario ends here: the error was given and nothing was advertised,
    // which is all that can be checked.
    if (launcher.isEmpty()) return 0;
    QTemporaryDir folder;
    QProcess responder;
    responder.start(launcher, {bus.address(), folder.path()});
    // Both conditions are needed, as the registration must succeed and the earlier error must be
    // cleared. The wait is longer than elsewhere because a whole daemon has to start first.
    if (!host_test::waitUntil([&] { return host.advertiser.isAdvertising() && !host.advertiser.lastError(); }, 30s))
        return 3;

    // It goes away: no longer advertising, and waiting for it again.
    responder.terminate();
    // QProcess refuses to start while its process is still running, so the exit is awaited before
    // the same object is used for the second start.
    responder.waitForFinished(5000);
    if (!host_test::waitUntil([&] { return !host.advertiser.isAdvertising() && host.advertiser.lastError(); }))
        return 4;
    // The parent test matches its pattern against this line. The wait above has made sure that
    // lastError holds a value.
    std::cerr << "after the responder stopped: " << *host.advertiser.lastError() << '\n';

    // And comes back.
    responder.start(launcher, {bus.address(), folder.path()});
    if (!host_test::waitUntil([&] { return host.advertiser.isAdvertising() && !host.advertiser.lastError(); }, 30s))
        return 5;
    return 0;
}

TEST(BonjourWithoutResponderTest, GivesTheErrorAndRegistersOnceTheResponderAppears) {
    // In this style the child runs the test program afresh instead of continuing a fork, so the
    // bus address is read anew even if earlier tests in this process have already used Avahi.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool responderAvailable = !qEnvironmentVariableIsEmpty("CORVANE_TEST_AVAHI_DAEMON");
    // Turns the scenario's return value into the child's exit code. The pattern allows for two
    // errors, as the loss may show as a broken connection or as an absent daemon; the empty
    // pattern used without a launcher matches any output.
    EXPECT_EXIT(std::exit(advertiseWithoutResponder()), testing::ExitedWithCode(0),
                responderAvailable ? "after the responder stopped: (Daemon connection failed|Daemon not running)" : "");
}

}  // namespace
}  // namespace corvane
