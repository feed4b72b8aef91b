// Who gets a place on the phone link: the limits counted per source (an IPv4 address or an
// IPv6 /64), the places unauthenticated connections share, and web pages refused before their
// handshake. End to end over real sockets on 127.0.0.0/8 and ::1, with time simulated.

#include "host/server/ConnectionAdmission.h"
#include "host/server/PeerAddress.h"
#include "host/server/WebPageOrigin.h"
#include "tests/host/attack/LoopbackListeners.h"
#include "tests/host/attack/PairingUnderChurn.h"
#include "tests/host/server/PhoneLinkFixture.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/RawWebSocketClient.h"

#include <algorithm>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;
using Decision = ConnectionAdmission::Decision;

QHostAddress address(const char* text) { return QHostAddress(QString::fromLatin1(text)); }

// Puts each failure on a line of its own for the message of a failed expectation.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Counts the matching lines, where contains on the capture would only tell whether there is one; a
// burst that must be logged once needs the count.
long linesContaining(const LogCapture& log, const QString& text) {
    const auto lines = log.lines();
    return std::ranges::count_if(lines, [&](const LogCapture::Line& line) { return line.message.contains(text); });
}

// An IPv4 address mapped into IPv6 counts as the plain IPv4 address, so a peer does not get a
// second allowance by the way it connects. For IPv6 the first four groups decide: aaaa::1 and
// bbbb:1:2:3 under 2001:db8:1:2 are one source, while 2001:db8:1:3 is another.
TEST(ConnectionAdmissionTest, SourcesAreIPv4AddressesAndIPv6Networks) {
    EXPECT_EQ(admissionSource(address("127.0.0.2")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(admissionSource(address("::ffff:127.0.0.2")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(admissionSource(address("2001:db8:1:2:aaaa::1")), QStringLiteral("2001:db8:1:2::/64"));
    EXPECT_EQ(admissionSource(address("2001:db8:1:2:bbbb:1:2:3")), QStringLiteral("2001:db8:1:2::/64"));
    EXPECT_EQ(admissionSource(address("2001:db8:1:3::1")), QStringLiteral("2001:db8:1:3::/64"));
}

// Twenty admissions use up a source's window and the twenty-first is refused, while other sources
// are still admitted. The occupancy stays at its defaults, so that only the rate can decide.
TEST(ConnectionAdmissionTest, EverySourceHasARateWindowOfItsOwn) {
    SimulatedClock clock;
    ConnectionAdmission admission(clock);
    for (int index = 0; index < 20; ++index) ASSERT_EQ(admission.admit("127.0.0.2", {}), Decision::admitted);
    EXPECT_EQ(admission.admit("127.0.0.2", {}), Decision::rateLimited);
    EXPECT_EQ(admission.admit("127.0.0.3", {}), Decision::admitted);
    EXPECT_EQ(admission.admit("2001:db8:1:2::/64", {}), Decision::admitted);
    clock.advance(60s);  // the first was accepted exactly 60 s ago: it still counts
    EXPECT_EQ(admission.admit("127.0.0.2", {}), Decision::rateLimited);
    // The window's bound is inclusive, so it takes one millisecond more than 60 s for the first
    // admissions to drop out.
    clock.advance(1ms);
    EXPECT_EQ(admission.admit("127.0.0.2", {}), Decision::admitted);
}

TEST(ConnectionAdmissionTest, OnlyPairedPhonesFillEveryPlaceForGood) {
    struct Case {
        // In the rows below the four numbers stand for the connections in all, the paired ones
        // among them, the unauthenticated places the newcomer's source holds, and the most that
        // one source holds.
        ConnectionAdmission::Occupancy occupancy;
        Decision expected;
        const char* why;
    };
    // With all ten places taken, a newcomer gets in only if its source would then still hold fewer
    // than the largest holder. For {10, 1, 1, 2} that is 1 + 1 = 2 against 2, a refusal; for {10,
    // 0, 1, 3} it is 2 against 3, so another connection gives way. The limit of three per source
    // applies even while a place is free, as {9, 0, 3, 3} shows.
    const Case cases[] = {
        {{10, 10, 0, 0}, Decision::tooManyConnections, "ten paired phones"},
        {{10, 1, 0, 3}, Decision::admittedInPlaceOfAnother, "a source holds three places"},
        {{10, 1, 0, 2}, Decision::admittedInPlaceOfAnother, "a source holds two places"},
        {{10, 1, 0, 1}, Decision::tooManyConnections, "every source holds one place"},
        {{10, 1, 1, 2}, Decision::tooManyConnections, "the newcomer's source would hold as many"},
        {{10, 0, 1, 3}, Decision::admittedInPlaceOfAnother, "the newcomer's source holds fewer"},
        {{9, 0, 3, 3}, Decision::tooManyFromAddress, "three unauthenticated places of its own"},
        {{9, 6, 0, 3}, Decision::admitted, "a free place"},
    };
    for (const Case& each : cases) {
        // A fresh clock and admission for each row keep admissions of earlier rows out of the rate
        // window.
        SimulatedClock clock;
        ConnectionAdmission admission(clock);
        EXPECT_EQ(admission.admit("127.0.0.9", each.occupancy), each.expected) << each.why;
    }
}

// The header's name is matched in any case and with or without a space after the colon, while the
// value keeps its own spelling. The origin null counts as a web page, since browsers send it for
// pages whose origin is opaque. The app's own scheme, a longer header name that ends in Origin and
// a Referer do not count.
TEST(WebPageOriginTest, WebPagesAreToldByTheirOrigin) {
    const auto origin = [](const char* header) {
        return webPageOrigin(QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n") + header);
    };
    EXPECT_EQ(origin("Origin: http://192.168.1.20:8080"), QByteArray("http://192.168.1.20:8080"));
    EXPECT_EQ(origin("origin:https://evil.example"), QByteArray("https://evil.example"));
    EXPECT_EQ(origin("ORIGIN: File://"), QByteArray("File://"));
    EXPECT_EQ(origin("Origin: null"), QByteArray("null"));
    // Bytes that are not printable ASCII come back as question marks, so that a peer's header
    // cannot put control characters into a log line.
    EXPECT_EQ(origin("Origin: http://\x01\xff"), QByteArray("http://??"));
    EXPECT_EQ(origin("Origin: corvane-app://phone"), std::nullopt);
    EXPECT_EQ(origin("X-Origin: http://a"), std::nullopt);
    EXPECT_EQ(origin("Referer: http://a"), std::nullopt);
}

// The server on 127.0.0.1 and, where the machine has it, ::1.
class PhoneLinkAdmissionTest : public PhoneLinkFixture {
protected:
    void SetUp() override {
        // The coordinator is built on a raw pointer to the server, so it has to go first. Both are
        // then made anew, because the listeners are fixed when a server is constructed and these
        // tests need ones that accept several loopback addresses.
        coordinator.reset();
        server.reset();
        server = std::make_unique<WebSocketServer>(configState,
                                                   WebSocketServer::Platform{
                                                       .clock = clock,
                                                       .random = random,
                                                       .keychain = keychain,
                                                       .userDefaults = userDefaults,
                                                       .diagnostics = diagnostics,
                                                       .listeners = LoopbackListeners::factory(),
                                                       .pathMonitors = paths.factory(),
                                                   },
                                                   WebSocketServer::Settings{});
        coordinator = std::make_unique<ConfigPublicationCoordinator>(configState, server.get());
        // The new server has to be told of the new coordinator, as the pointer is set from outside
        // and not by the constructor.
        server->requestServices().publicationCoordinator = coordinator.get();
        startServer();
    }

    // Waits until the server holds `count` connections.
    bool holds(std::size_t count) {
        // Counts connections whether they are authenticated or not, which is what the limit of ten
        // places is about. It waits because connections open and close through the event loop.
        return waitUntil([&] { return server->configRecipients().size() == count; });
    }
};

// The churner, the squatters and the newcomer each use a loopback address of their own, so each is
// a source with its own window and its own places.
TEST_F(PhoneLinkAdmissionTest, ANewPhonePairsWhileOneAddressChurnsAndFourSquat) {
    const ChurnOutcome outcome = pairUnderChurn(
        *server, clock,
        {.paired = address("127.0.0.1"),
         .churner = address("127.0.0.2"),
         .squatters = {address("127.0.0.3"), address("127.0.0.4"), address("127.0.0.5"), address("127.0.0.6")},
         .newcomer = address("127.0.0.7"),
         .attempts = 10});
    // The collected failures are joined into the message, since the number alone would not tell
    // which attempt was turned away or why.
    EXPECT_EQ(outcome.refused, 0) << joined(outcome.failures);
    EXPECT_GE(outcome.churned, 20);  // the churner used its whole window
}

TEST_F(PhoneLinkAdmissionTest, AnIPv6SourceChurnsOnlyItsOwnWindow) {
    // Whether ::1 exists depends on the machine, so the test is skipped there instead of failing.
    if (!LoopbackListeners::ipv6Listening()) GTEST_SKIP() << "the machine has no IPv6 loopback";
    const ChurnOutcome outcome = pairUnderChurn(
        *server, clock,
        {.paired = address("127.0.0.1"),
         .churner = address("::1"),
         .squatters = {address("127.0.0.2"), address("127.0.0.3"), address("127.0.0.4"), address("127.0.0.5")},
         .newcomer = address("127.0.0.6"),
         .attempts = 10});
    EXPECT_EQ(outcome.refused, 0) << joined(outcome.failures);
    EXPECT_GE(outcome.churned, 20);

    // And a phone on ::1 pairs while IPv4 addresses churn and squat.
    clock.advance(61s);
    // The newcomer now comes from ::1, which was the churner before and had used up its window.
    // Without the 61 s that have just passed it would be rate-limited. The churner and squatters
    // use IPv4 addresses that the first run did not touch.
    const ChurnOutcome reversed = pairUnderChurn(
        *server, clock,
        {.paired = address("127.0.0.1"),
         .churner = address("127.0.0.8"),
         .squatters = {address("127.0.0.9"), address("127.0.0.10"), address("127.0.0.11"), address("127.0.0.12")},
         .newcomer = address("::1"),
         .attempts = 3});
    EXPECT_EQ(reversed.refused, 0) << joined(reversed.failures);
}

// One paired phone and three sources with three connections each fill the ten places. The
// newcomer's source would hold one place against three, so a place is taken from a larger holder.
TEST_F(PhoneLinkAdmissionTest, APlaceHeldBeyondItsShareGoesToANewAddress) {
    auto paired = pairedPhone();
    std::vector<std::unique_ptr<RawWebSocketClient>> squatters;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        for (int place = 0; place < 3; ++place) {
            squatters.push_back(std::make_unique<RawWebSocketClient>(address(source)));
            ASSERT_TRUE(squatters.back()->connectTo(server->port()));
            ASSERT_TRUE(squatters.back()->waitForUpgrade());
        }
    }
    ASSERT_TRUE(holds(10));
    // The capture starts only after the places are filled, so what it holds comes from the
    // newcomer onwards.
    LogCapture log;
    RawWebSocketClient newcomer(address("127.0.0.5"));
    ASSERT_TRUE(newcomer.connectTo(server->port()));
    ASSERT_TRUE(newcomer.waitForUpgrade());
    // The first connection of the first squatter went; it was told to try again later.
    EXPECT_TRUE(squatters.front()->waitForDisconnect());
    EXPECT_EQ(squatters.front()->closeCode(), 1013);
    EXPECT_TRUE(log.contains("Connection closed: its place went to a connection from another address"));
    // The place is a full one: the newcomer can go on and pair in it.
    EXPECT_TRUE(newcomer.authenticate(server->pairingCode()));

    // The squatter cannot take it back: its address would hold as many as the others.
    RawWebSocketClient again(address("127.0.0.2"));
    // The TCP connection itself succeeds; the refusal shows only in the upgrade that never comes.
    // The first squatter's address is down to two places, and a third would equal the three that
    // each of the others holds.
    ASSERT_TRUE(again.connectTo(server->port()));
    EXPECT_FALSE(again.waitForUpgrade());
    EXPECT_TRUE(log.contains("[AUDIT] Connection rejected: max connections (10) reached"));
    // The paired phone was the oldest connection, yet it kept its place throughout; only
    // unauthenticated ones give way.
    EXPECT_TRUE(paired->connected());
}

TEST_F(PhoneLinkAdmissionTest, AnUpgradeFromAWebPageIsRefusedBeforeTheHandshake) {
    LogCapture log;
    for (const char* origin :
         {"http://192.168.1.20:8080", "https://evil.example", "file://", "null", "NULL", "HTTP://a"}) {
        RawWebSocketClient page;
        // The text goes into the request as it stands, so it has to bring its own line ending.
        page.setExtraHeaders(QByteArray("Origin: ") + origin + "\r\n");
        page.startConnecting(server->port());
        // The host answers and closes before its handshake could start.
        EXPECT_TRUE(waitUntil([&] { return page.isClosed(); })) << origin;
        EXPECT_FALSE(page.isUpgraded());
        EXPECT_TRUE(page.handshakeStatus().startsWith("HTTP/1.1 403")) << page.handshakeStatus().toStdString();
        // Waits for each refused page to be gone before the next one, so the refusals come in the
        // order of the list and the logged line names its first origin.
        ASSERT_TRUE(holds(0));
    }
    // One line for the burst.
    EXPECT_EQ(linesContaining(log, QStringLiteral("refused before its handshake")), 1);
    EXPECT_TRUE(log.contains("a web page (Origin: http://192.168.1.20:8080) from 127.0.0.1"));

    // An origin that is no web page's, and none at all, get through.
    RawWebSocketClient app;
    app.setExtraHeaders("Origin: corvane-app://phone\r\n");
    ASSERT_TRUE(app.connectTo(server->port()));
    EXPECT_TRUE(app.waitForUpgrade());
    EXPECT_TRUE(app.authenticate(server->pairingCode()));
    auto phone = pairedPhone();

    // A new burst a quiet minute later says how many went unlogged.
    clock.advance(61s);
    RawWebSocketClient later;
    later.setExtraHeaders("Origin: null\r\n");
    later.startConnecting(server->port());
    EXPECT_TRUE(waitUntil([&] { return later.isClosed(); }));
    // Six pages were refused in the first burst and one of them was logged, which leaves 5 for the
    // next line to report.
    EXPECT_TRUE(log.contains("5 more refused since the last such line"));
}

}  // namespace
}  // namespace corvane::host_test
