/*
 * Gives QRCodeGenerator made-up lists of interface addresses and checks which IPv4 address it
 * picks for the pairing code. The table of cases goes through `chosenAddress` and looks at the
 * result alone. The score tests read the log instead, where the ranking and the reason for finding
 * no address appear, so their LogCapture has to exist before the generator is asked.
 */
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr unsigned int running = IFF_UP | IFF_RUNNING;
// The flags of an ordinary network card. The broadcast flag is worth 10 points in the score, as
// en1 shows: 159 with it, 149 without.
constexpr unsigned int broadcast = running | IFF_BROADCAST | IFF_MULTICAST;

// An interface that is up, running and able to broadcast unless told otherwise, so a case spells
// out only the flags it is about.
InterfaceAddress v4(std::string name, std::string_view address, unsigned int flags = broadcast) {
    return InterfaceAddress::ipv4(std::move(name), address, flags);
}

// `nullopt` stands for a system that could not give a list at all, which differs from a list that
// is empty. The simulated sources are locals here, so they outlive the temporary generator that is
// built on them.
std::optional<std::string> chosenAddress(std::optional<std::vector<InterfaceAddress>> list) {
    const SimulatedNetworkInterfaceSource interfaces(std::move(list));
    const SimulatedComputerName name;
    return QRCodeGenerator(interfaces, name).getLocalIPAddress();
}

// In `expected`, `nullopt` means that no entry of the list may be chosen. The description is
// printed when a case fails, since the struct has no printer of its own.
struct AddressCase {
    const char* description;
    std::vector<InterfaceAddress> list;
    std::optional<std::string> expected;
};

class LocalAddressChoiceTest : public testing::TestWithParam<AddressCase> {};

TEST_P(LocalAddressChoiceTest, ChoosesTheExpectedAddress) {
    const auto& example = GetParam();
    EXPECT_EQ(chosenAddress(example.list), example.expected) << example.description;
}

// The order within a list matters, because equal scores go to the first one listed. In the
// container case bond0 comes last with only 10 points, so any link before it that slipped through
// the exclusion would win the tie and fail the case. In the flag cases the entries to be rejected
// have lower unit numbers than the expected one, so they would outrank it if their flags were
// ignored: en0 and en1 come before en2.
INSTANTIATE_TEST_SUITE_P(
    Rules, LocalAddressChoiceTest,
    testing::Values(
        AddressCase{"a bridge is excluded by name, so Wi-Fi wins",
                    {v4("bridge0", "169.254.1.1"), v4("bridge100", "192.168.2.1"), v4("en0", "10.0.0.5")},
                    "10.0.0.5"},
        AddressCase{"every excluded prefix, whatever the flags",
                    {v4("lo0", "10.1.0.1"), v4("awdl0", "10.1.0.2"), v4("llw0", "10.1.0.3"), v4("ap1", "10.1.0.4"),
                     v4("vmnet8", "10.1.0.5"), v4("utun3", "10.1.0.6"), v4("ipsec0", "10.1.0.7"),
                     v4("gif0", "10.1.0.8"), v4("stf0", "10.1.0.9")},
                    std::nullopt},
        AddressCase{"Linux container, virtual machine, tunnel and WireGuard links are excluded",
                    {v4("docker0", "172.17.0.1"), v4("br-1a2b3c", "172.18.0.1"), v4("virbr0", "192.168.122.1"),
                     v4("veth9f2e", "172.17.0.7"), v4("vboxnet0", "192.168.56.1"), v4("tun0", "10.8.0.2"),
                     v4("tap0", "10.9.0.2"), v4("wg0", "10.10.0.2"), v4("bond0", "192.168.1.30")},
                    "192.168.1.30"},
        AddressCase{"a point-to-point link never wins, even alone",
                    {v4("ppp0", "10.64.1.2", running | IFF_POINTOPOINT | IFF_MULTICAST)},
                    std::nullopt},
        AddressCase{"loopback and point-to-point flags exclude any name",
                    {v4("en0", "10.0.0.9", broadcast | IFF_LOOPBACK),
                     v4("en1", "10.0.0.8", broadcast | IFF_POINTOPOINT), v4("en2", "10.0.0.7")},
                    "10.0.0.7"},
        AddressCase{"an interface must be up and running",
                    {v4("en0", "10.0.0.1", IFF_UP | IFF_BROADCAST), v4("en1", "10.0.0.2", IFF_RUNNING | IFF_BROADCAST),
                     v4("en2", "10.0.0.3")},
                    "10.0.0.3"},
        AddressCase{"a self-assigned address is skipped; en1 wins with 159",
                    {v4("en0", "169.254.33.2"), v4("en1", "192.168.1.20")},
                    "192.168.1.20"},
        AddressCase{"IPv6 and entries without an address are never candidates",
                    {InterfaceAddress::ipv6("en0", "fe80::1", broadcast),
                     InterfaceAddress::ipv6("en0", "2001:db8::5", broadcast),
                     InterfaceAddress::withoutAddress("en0", broadcast)},
                    std::nullopt},
        AddressCase{"a lower unit number wins over a higher one listed first",
                    {v4("en5", "10.0.5.1"), v4("en0", "10.0.0.1")},
                    "10.0.0.1"},
        AddressCase{"a wired or Wi-Fi name wins over any other name listed first",
                    {v4("bond0", "10.2.0.1"), v4("enp3s0", "10.2.0.2")},
                    "10.2.0.2"},
        AddressCase{"eth0 (160) wins over wlan0 (110)", {v4("wlan0", "10.3.0.1"), v4("eth0", "10.3.0.2")}, "10.3.0.2"},
        AddressCase{"two addresses on one interface: the first listed",
                    {v4("en0", "10.4.0.1"), v4("en0", "10.4.0.2")},
                    "10.4.0.1"},
        AddressCase{
            "equal scores keep the system's order",
            {v4("bond0", "10.5.0.1"), v4("team0", "10.5.0.2"), v4("wlp2s0", "10.5.0.3"), v4("enp0s31f6", "10.5.0.4")},
            "10.5.0.3"}));

// A wired or Wi-Fi name gives 100 points, a unit number directly after the prefix gives 50 minus
// that number, and the broadcast flag gives 10. So en0 has 100 + 50 + 10 = 160, en7 has 100 + 43 +
// 10 = 153, and en1 without broadcast has 100 + 49 = 149. en50 gets nothing for its unit and stays
// at 110, as do enX and wlan0, where letters follow the prefix.
TEST(LocalAddressScoreTest, ScoresFollowTheNameAndTheBroadcastFlag) {
    host_test::LogCapture log;
    // Listed roughly from the lowest score to the highest, so the order of the log lines cannot
    // come from the input order.
    const std::vector<InterfaceAddress> list = {v4("other", "10.0.0.1", running),
                                                v4("bond0", "10.0.0.2"),
                                                v4("en", "10.0.0.3", running),
                                                v4("enX", "10.0.0.4"),
                                                v4("en50", "10.0.0.5"),
                                                v4("en7", "10.0.0.6"),
                                                v4("en1", "10.0.0.7", running),
                                                v4("en0", "10.0.0.8"),
                                                v4("eth0", "10.0.0.9"),
                                                v4("wlan0", "10.0.0.10"),
                                                v4("wl3", "10.0.0.11")};
    const SimulatedNetworkInterfaceSource interfaces(list);
    const SimulatedComputerName name;
    // The interface of the chosen address, for the firewall's question.
    EXPECT_EQ(QRCodeGenerator(interfaces, name).getLocalInterfaceName(), "en0");
    // Called for its log lines only. The expected list holds a single round of them, so the
    // interface name query above must not log candidates too.
    chosenAddress(list);
    // Falling scores, with ties in list order: en0 before eth0 at 160, then enX, en50 and wlan0 at
    // 110.
    const std::vector<QString> expected = {
        "IP candidate: en0 → 10.0.0.8 (score: 160)",  "IP candidate: eth0 → 10.0.0.9 (score: 160)",
        "IP candidate: wl3 → 10.0.0.11 (score: 157)", "IP candidate: en7 → 10.0.0.6 (score: 153)",
        "IP candidate: en1 → 10.0.0.7 (score: 149)",  "IP candidate: enX → 10.0.0.4 (score: 110)",
        "IP candidate: en50 → 10.0.0.5 (score: 110)", "IP candidate: wlan0 → 10.0.0.10 (score: 110)",
        "IP candidate: en → 10.0.0.3 (score: 100)",   "IP candidate: bond0 → 10.0.0.2 (score: 10)",
        "IP candidate: other → 10.0.0.1 (score: 0)",  "Selected local IP: 10.0.0.8 on en0",
    };
    EXPECT_EQ(log.messages("QRCodeGenerator"), expected);
}

TEST(LocalAddressScoreTest, NoCandidateOrNoListIsLogged) {
    host_test::LogCapture log;
    // The list is not empty, but its one entry is loopback: this gets another message than a list
    // that could not be had.
    EXPECT_EQ(chosenAddress(std::vector<InterfaceAddress>{v4("lo", "127.0.0.1", running | IFF_LOOPBACK)}),
              std::nullopt);
    EXPECT_EQ(log.messages("QRCodeGenerator"),
              std::vector<QString>{"Could not determine local IP address — no routable interfaces found"});

    // Without this the message of the first half would still be in the list compared below.
    log.clear();
    EXPECT_EQ(chosenAddress(std::nullopt), std::nullopt);
    // An empty list is reported like a missing one, hence the same line twice, one for each call.
    EXPECT_EQ(chosenAddress(std::vector<InterfaceAddress>{}), std::nullopt);
    EXPECT_EQ(log.messages("QRCodeGenerator"),
              (std::vector<QString>{"Failed to get network interfaces", "Failed to get network interfaces"}));
}

}  // namespace
}  // namespace corvane
