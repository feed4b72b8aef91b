/*
 * Runs the network check against simulated interface lists and firewalls and compares the
 * warnings, log lines and message texts that come out. The tests build addresses with v4 and hand
 * them to diagnose, which sets up the simulated interface source, runs the check once and returns
 * its warnings. Two tables drive the parameterized tests: one varies the interface list with no
 * firewall present, the other keeps a single unshared address and varies the firewall's answers.
 * The remaining tests cover the order of warnings and log lines, a failed interface query and the
 * wording of the firewall warnings.
 */
#include "host/server/NetworkDiagnostics.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedApplicationFirewall.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <vector>

namespace corvane {
namespace {

using Firewall = ApplicationFirewall;

constexpr unsigned int physical = IFF_UP | IFF_RUNNING | IFF_BROADCAST | IFF_MULTICAST;
// IFF_POINTOPOINT is what lets a shared address count as a duplicate; two holders that both use
// the physical set bring no warning.
constexpr unsigned int pointToPoint = IFF_UP | IFF_RUNNING | IFF_POINTOPOINT;
constexpr unsigned int loopback = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;

InterfaceAddress v4(std::string name, std::string_view address, unsigned int flags) {
    return InterfaceAddress::ipv4(std::move(name), address, flags);
}

// An empty optional stands for an interface query that failed, which differs from a list with no
// entries. The default firewall is a temporary that lives until the caller's full expression ends;
// the warnings are returned by value and so outlast it.
std::vector<NetworkWarning> diagnose(std::optional<std::vector<InterfaceAddress>> list,
                                     const ApplicationFirewall& firewall = NoApplicationFirewall()) {
    // A named local, so that it outlives the temporary diagnostics object built on it in the next
    // statement.
    const SimulatedNetworkInterfaceSource interfaces(std::move(list));
    return NetworkDiagnostics(interfaces, firewall,
                              [] {
                                  // The listener is the same in each run, which is why the
                                  // expected warnings can carry port 50123 as a constant.
                                  return ApplicationFirewall::Listener{50123, "en0"};
                              })
        .checkForIssues();
}

struct DuplicateCase {
    const char* description;
    std::vector<InterfaceAddress> list;
    std::vector<NetworkWarning> expected;
};

class DuplicateAddressTest : public testing::TestWithParam<DuplicateCase> {};

// The description is streamed in because a failed comparison prints the warnings but not which
// situation the row was about.
TEST_P(DuplicateAddressTest, WarnsOnlyWhenAPointToPointLinkSharesTheAddress) {
    EXPECT_EQ(diagnose(GetParam().list), GetParam().expected) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DuplicateAddressTest,
    testing::Values(DuplicateCase{"two physical interfaces sharing an address are a valid setup",
                                  {v4("eth0", "192.168.1.5", physical), v4("wlan0", "192.168.1.5", physical)},
                                  {}},
                    DuplicateCase{"a physical interface and a tunnel with one address",
                                  {v4("en0", "10.0.0.5", physical), v4("wlan0", "10.0.0.6", physical),
                                   v4("utun2", "10.0.0.5", pointToPoint)},
                                  {NetworkWarning::duplicateIP("10.0.0.5", {"en0", "utun2"})}},
                    DuplicateCase{"link-local addresses never count",
                                  {v4("en0", "169.254.3.4", physical), v4("ppp0", "169.254.3.4", pointToPoint)},
                                  {}},
                    DuplicateCase{"loopback interfaces never count",
                                  {v4("lo", "127.0.0.1", loopback), v4("tun0", "127.0.0.1", pointToPoint)},
                                  {}},
                    DuplicateCase{"one interface carrying the address twice counts twice",
                                  {v4("tun0", "10.8.0.2", pointToPoint), v4("tun0", "10.8.0.2", pointToPoint)},
                                  {NetworkWarning::duplicateIP("10.8.0.2", {"tun0", "tun0"})}},
                    DuplicateCase{"IPv6 and entries without an address are not looked at",
                                  {InterfaceAddress::ipv6("en0", "fe80::1", physical),
                                   InterfaceAddress::ipv6("tun0", "fe80::1", pointToPoint),
                                   InterfaceAddress::withoutAddress("en0", physical)},
                                  {}},
                    DuplicateCase{"several duplicates in the order their addresses are listed",
                                  {v4("en0", "10.1.0.1", physical), v4("en1", "10.2.0.1", physical),
                                   v4("tun1", "10.2.0.1", pointToPoint), v4("tun0", "10.1.0.1", pointToPoint),
                                   v4("en2", "10.1.0.1", physical)},
                                  {NetworkWarning::duplicateIP("10.1.0.1", {"en0", "tun0", "en2"}),
                                   NetworkWarning::duplicateIP("10.2.0.1", {"en1", "tun1"})}}));

// One run finds both problems, so the order of the two kinds of warning can be checked in the
// returned list as well as in the log.
TEST(NetworkDiagnosticsTest, DuplicateWarningsAreLoggedAndComeBeforeTheFirewallWarning) {
    SimulatedApplicationFirewall firewall;
    // These three answers lead the check through all its questions to the blocked verdict; an
    // earlier stop would give a different firewall warning or none.
    firewall.statusAnswer = Firewall::Status::enabled;
    firewall.blockAllAnswer = Firewall::BlockAllStatus::notBlockingAll;
    firewall.accessAnswer = Firewall::ApplicationAccess::blocked;
    host_test::LogCapture log;

    const auto warnings =
        diagnose(std::vector<InterfaceAddress>{v4("en0", "10.0.0.5", physical), v4("utun2", "10.0.0.5", pointToPoint)},
                 firewall);

    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(warnings, (std::vector<NetworkWarning>{NetworkWarning::duplicateIP("10.0.0.5", {"en0", "utun2"}),
                                                     NetworkWarning::firewallBlocked("firewalld", 50123)}));
    EXPECT_EQ(warnings.front().shortMessage(), "Duplicate IP: 10.0.0.5");
    EXPECT_EQ(warnings.front().message(),
              "IP address 10.0.0.5 is assigned to multiple interfaces (en0, utun2). Remote connections may fail. "
              "Disable one interface or assign different IPs in the network settings.");
    // The duplicate takes two log lines, the finding and then its consequence, and the firewall
    // warning takes one, so two warnings make three lines.
    EXPECT_EQ(log.messages("NetworkDiagnostics"),
              (std::vector<QString>{
                  "⚠️ Duplicate IP detected: 10.0.0.5 on interfaces: en0, utun2",
                  "Remote connections may fail due to duplicate IP addresses. Check the network settings.",
                  "The firewall (firewalld) is blocking incoming connections to Corvane on port 50123. Open the port: "
                  "firewall-cmd --permanent --add-port=50123/tcp && firewall-cmd --reload",
              }));
}

// The failed query is logged and the check still goes on to the firewall, as the second log line
// shows. That line comes from the default argument of diagnose.
TEST(NetworkDiagnosticsTest, FailedInterfaceQueryGivesNoDuplicates) {
    host_test::LogCapture log;
    EXPECT_EQ(diagnose(std::nullopt), std::vector<NetworkWarning>{});
    EXPECT_EQ(log.messages("NetworkDiagnostics"),
              (std::vector<QString>{"Failed to get network interfaces via getifaddrs()", "No firewall found"}));
}

// A row holds the simulated firewall's three answers and the outcome. An empty expected value
// means that no warning may appear; the number of questions shows how early the check stopped.
struct FirewallCase {
    Firewall::Status status;
    Firewall::BlockAllStatus blockAll;
    Firewall::ApplicationAccess access;
    std::optional<NetworkWarning> expected;
    int questions;  // how often the firewall is asked
};

class FirewallWarningTest : public testing::TestWithParam<FirewallCase> {};

TEST_P(FirewallWarningTest, FollowsTheTable) {
    const auto& example = GetParam();
    SimulatedApplicationFirewall firewall;
    firewall.statusAnswer = example.status;
    firewall.blockAllAnswer = example.blockAll;
    firewall.accessAnswer = example.access;
    std::vector<NetworkWarning> expected;
    // The row's optional becomes a list of zero or one warnings, so a surplus warning fails the
    // comparison just as a missing one does.
    if (example.expected) expected.push_back(*example.expected);
    EXPECT_EQ(diagnose(std::vector<InterfaceAddress>{v4("en0", "10.0.0.5", physical)}, firewall), expected);
    // The count catches a check that reaches the right warning but asks for more than it needs.
    EXPECT_EQ(firewall.questions, example.questions);
    // The firewall is asked about the listener's port on its interface.
    if (example.questions == 3) {
        // Only the third question is about access for a listener, so in rows that stop sooner
        // there is nothing to compare here.
        EXPECT_EQ(firewall.askedListener.port, 50123);
        EXPECT_EQ(firewall.askedListener.interfaceName, "en0");
    }
}

using S = Firewall::Status;
using B = Firewall::BlockAllStatus;
using A = Firewall::ApplicationAccess;
// Three rows share this warning: the status, the block-all setting and the access answer can each
// be the one that is unknown.
const NetworkWarning unknownAccess = NetworkWarning::firewallAccessUnknown("firewalld", 50123);

// Each answer decides whether the next is asked for. A disabled or unknown status ends the check
// after one question, so the first row gives no warning although its other two answers say
// blocked. With the firewall enabled, blocking all or an unknown block-all answer ends it after
// two, and the permitted access in those rows has no effect. Only an enabled firewall that is
// known not to block all is asked the third question.
INSTANTIATE_TEST_SUITE_P(Table, FirewallWarningTest,
                         testing::Values(FirewallCase{S::disabled, B::blockingAll, A::blocked, std::nullopt, 1},
                                         FirewallCase{S::unknown, B::notBlockingAll, A::permitted, unknownAccess, 1},
                                         FirewallCase{S::enabled, B::blockingAll, A::permitted,
                                                      NetworkWarning::firewallBlockAll("firewalld"), 2},
                                         FirewallCase{S::enabled, B::unknown, A::permitted, unknownAccess, 2},
                                         FirewallCase{S::enabled, B::notBlockingAll, A::permitted, std::nullopt, 3},
                                         FirewallCase{S::enabled, B::notBlockingAll, A::blocked,
                                                      NetworkWarning::firewallBlocked("firewalld", 50123), 3},
                                         FirewallCase{S::enabled, B::notBlockingAll, A::unknown, unknownAccess, 3}));

// The advice depends on the firewall's name: the same kind of warning suggests a ufw command here
// and a firewall-cmd one in the log test above. These texts reach users, so a change of wording
// has to be made here as well.
TEST(NetworkWarningTest, FirewallWarningsNameTheFirewallAndTheCommandThatOpensThePort) {
    EXPECT_EQ(NetworkWarning::firewallBlocked("ufw", 8765).message(),
              "The firewall (ufw) is blocking incoming connections to Corvane on port 8765. Open the port: sudo ufw "
              "allow 8765/tcp");
    EXPECT_EQ(NetworkWarning::firewallBlockAll("firewalld").message(),
              "The firewall (firewalld) is blocking all incoming connections, including Corvane. Turn its panic mode "
              "off: firewall-cmd --panic-off");
    EXPECT_EQ(NetworkWarning::firewallAccessUnknown("", 8765).message(),
              "Corvane could not determine whether the firewall lets phones reach port 8765. If phones cannot "
              "connect, allow incoming TCP connections to that port.");
}

}  // namespace
}  // namespace corvane
