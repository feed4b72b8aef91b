/*
 * Tests how the host reads the state of the desktop's firewall, and whether a listener on a given
 * port and interface can be reached. The firewalld tests talk over a private bus to a mocked
 * service, and those that need the mock are skipped where it is not installed. The ufw tests write
 * configuration files below a temporary root and question one firewall object as the files change.
 * The last test puts simulated firewalls behind DesktopFirewall to pin down which of the two
 * answers.
 */
#include "host/platform/firewall/DesktopFirewall.h"
#include "host/platform/firewall/FirewalldFirewall.h"
#include "host/platform/firewall/UfwFirewall.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/ServiceProcess.h"
#include "tests/host/support/simulated/SimulatedApplicationFirewall.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnectionInterface>

namespace corvane {
namespace {

using Status = ApplicationFirewall::Status;
using BlockAll = ApplicationFirewall::BlockAllStatus;
using Access = ApplicationFirewall::ApplicationAccess;
using Listener = ApplicationFirewall::Listener;

// Shared by the probe and the fake service, so the interpreter that was checked for dbusmock is
// also the one that runs it.
const QString python = QStringLiteral("/usr/bin/python3");

// firewalld played by python3-dbusmock on a bus of its own, with the zones, ports and panic
// mode that `parameters` (JSON) gives it.
class FakeFirewalld {
public:
    // An early return leaves running_ false, so a test must assert running() before it trusts any
    // answer from the firewall.
    explicit FakeFirewalld(const QString& parameters) : control_(bus_.connect()) {
        if (bus_.address().isEmpty()) return;
        service_.setStandardOutputFile(QProcess::nullDevice());
        service_.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The template serves the system bus: this test's bus plays it.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
        service_.setProcessEnvironment(environment);
        service_.start(
            python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                     QStringLiteral(CORVANE_FIXTURES_DIR "/dbusmock/firewalld.py"), QStringLiteral("-p"), parameters});
        if (!service_.waitForStarted(10000)) return;
        // A started process has not yet claimed its bus name. Waiting for the name keeps a test
        // from asking too early and mistaking a slow start for an absent firewalld.
        running_ = host_test::waitUntil(
            [&] {
                return control_.interface()
                    ->isServiceRegistered(QString::fromLatin1(FirewalldFirewall::serviceName.data()))
                    .value();
            },
            std::chrono::seconds{15});
    }
    // The destructor body runs before the members are destroyed, so the service is stopped while
    // its bus still exists.
    ~FakeFirewalld() { host_test::stopServiceProcess(service_); }

    bool running() const { return running_; }
    QDBusConnection connect() { return bus_.connect(); }

private:
    // Must stay declared ahead of control_, which is initialised from bus_.connect().
    host_test::PrivateDBus bus_;
    QDBusConnection control_;
    QProcess service_;
    bool running_ = false;
};

// Importing the module is the test: a missing one makes Python exit with a nonzero code. A crash,
// a failed start or a run of over ten seconds also counts as not installed.
bool dbusmockInstalled() {
    if (!QFileInfo(python).isExecutable()) return false;
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

TEST(FirewalldFirewallTest, ThePortMustBeOpenInTheZoneOfTheListenersInterface) {
    if (!dbusmockInstalled()) GTEST_SKIP() << "python3-dbusmock is not installed";
    FakeFirewalld firewalld(QStringLiteral(R"({"default_zone": "public", "zones": {
        "home": {"interfaces": ["wlan0"], "ports": [["8765", "tcp"], ["9000-9100", "tcp"], ["5353", "udp"]]},
        "public": {"interfaces": ["eth0"], "ports": [["8765", "udp"]]},
        "trusted": {"interfaces": ["virbr0"]}}})"));
    ASSERT_TRUE(firewalld.running());
    const FirewalldFirewall firewall(firewalld.connect());
    EXPECT_EQ(firewall.status(), Status::enabled);
    EXPECT_EQ(firewall.blockAllStatus(), BlockAll::notBlockingAll);

    // Port 9050 passes on wlan0 because it lies within 9000-9100. usb0 belongs to no zone and so
    // gets "public", which opens 8765 for UDP only, hence blocked.
    const std::vector<std::tuple<Listener, Access>> cases = {
        {{8765, "wlan0"}, Access::permitted},  {{9050, "wlan0"}, Access::permitted},
        {{5353, "wlan0"}, Access::blocked},  // open for UDP only
        {{8766, "wlan0"}, Access::blocked},    {{8765, "eth0"}, Access::blocked},
        {{8765, "virbr0"}, Access::permitted},  // the trusted zone lets everything in
        {{8765, "usb0"}, Access::blocked},      // in no zone: the default zone decides
        {{8765, ""}, Access::blocked},
    };
    for (const auto& [listener, access] : cases) {
        EXPECT_EQ(firewall.applicationAccess(listener), access) << listener.port << " on " << listener.interfaceName;
    }
}

TEST(FirewalldFirewallTest, PanicModeBlocksAllAndAnUnknownZoneIsUnknown) {
    if (!dbusmockInstalled()) GTEST_SKIP() << "python3-dbusmock is not installed";
    // The default zone "gone" is missing from the zones, so there are no settings to judge eth0
    // by. Panic mode shows in blockAllStatus() and does not turn the unknown access into blocked.
    FakeFirewalld firewalld(QStringLiteral(R"({"panic": true, "default_zone": "gone", "zones": {}})"));
    ASSERT_TRUE(firewalld.running());
    const FirewalldFirewall firewall(firewalld.connect());
    EXPECT_EQ(firewall.blockAllStatus(), BlockAll::blockingAll);
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::unknown);
}

TEST(FirewalldFirewallTest, WithoutFirewalldOnTheBusThereIsNone) {
    host_test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const FirewalldFirewall firewall(bus.connect(), std::chrono::milliseconds{500});
    EXPECT_EQ(firewall.status(), Status::disabled);
    EXPECT_EQ(firewall.blockAllStatus(), BlockAll::unknown);
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::unknown);
    // No connection was ever registered under this name, so Qt hands back a disconnected one. That
    // too must read as disabled.
    EXPECT_EQ(FirewalldFirewall(QDBusConnection(QStringLiteral("no-such-bus"))).status(), Status::disabled);
}

// Both ends of a range belong to it: 9000 is held by 8000-9000, 9001 is not. Malformed entries
// hold nothing. The empty entry is tried with port 0 because a failed number conversion in Qt also
// yields 0.
TEST(FirewalldFirewallTest, PortEntriesAreOnePortOrARange) {
    for (const auto& [entry, port, holds] : std::vector<std::tuple<const char*, int, bool>>{{"8765", 8765, true},
                                                                                            {"8765", 8766, false},
                                                                                            {"8000-9000", 8765, true},
                                                                                            {"8000-9000", 9000, true},
                                                                                            {"8000-9000", 9001, false},
                                                                                            {"", 0, false},
                                                                                            {"80-", 80, false},
                                                                                            {"http", 80, false}}) {
        EXPECT_EQ(FirewalldFirewall::portEntryHolds(entry, port), holds) << entry << " " << port;
    }
}

// The firewall is built before any file exists and is kept for the whole test, so it has to read
// the files again for later answers to follow the changes. root comes first because firewall is
// initialised from its path.
class UfwFirewallTest : public testing::Test {
protected:
    // Opening with WriteOnly truncates, so a second write replaces the file. The QFile closes on
    // return, which flushes the text before the firewall reads it. A failed ASSERT leaves only
    // this helper, not the calling test.
    void write(const QString& name, const QByteArray& text) {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Leaves the rule files alone, so a test can call it again to change just the policy. The
    // leading comment line and the quotes around the policy are there for the parser to cope with.
    void enable(const QByteArray& policy) {
        write(QStringLiteral("etc/ufw/ufw.conf"), "# comment\nENABLED=yes\nLOGLEVEL=low\n");
        write(QStringLiteral("etc/default/ufw"), "IPV6=yes\nDEFAULT_INPUT_POLICY=\"" + policy + "\"\n");
    }

    QTemporaryDir root;
    UfwFirewall firewall{root.path()};
};

TEST_F(UfwFirewallTest, InstalledEnabledOrNot) {
    EXPECT_EQ(firewall.status(), Status::disabled);
    write(QStringLiteral("etc/ufw/ufw.conf"), "ENABLED=no\n");
    EXPECT_EQ(firewall.status(), Status::disabled);
    write(QStringLiteral("etc/ufw/ufw.conf"), "ENABLED=yes\n");
    EXPECT_EQ(firewall.status(), Status::enabled);
    EXPECT_EQ(firewall.blockAllStatus(), BlockAll::notBlockingAll);
    // A configuration file without an ENABLED line gives unknown, whereas no file at all gave
    // disabled above.
    write(QStringLiteral("etc/ufw/ufw.conf"), "LOGLEVEL=low\n");
    EXPECT_EQ(firewall.status(), Status::unknown);
}

TEST_F(UfwFirewallTest, TheFirstRuleForThePortDecidesElseThePolicy) {
    enable("DROP");
    // For 9100 the deny comes before the allow, so it wins. The list 8000:8100,8765 covers 8050
    // and 8765, but only on wlan0; on eth0 port 8765 falls through to DROP. The udp rule for 7000
    // and the outgoing one for 7200 do not apply to an incoming TCP listener, while limit and
    // allow_log count as allowing.
    write(QStringLiteral("etc/ufw/user.rules"),
          "*filter\n"
          "### tuple ### allow tcp 22 0.0.0.0/0 any 0.0.0.0/0 in\n"
          "-A ufw-user-input -p tcp --dport 22 -j ACCEPT\n"
          "### tuple ### deny tcp 9100 0.0.0.0/0 any 0.0.0.0/0 in\n"
          "### tuple ### allow any 9100 0.0.0.0/0 any 0.0.0.0/0 in\n"
          "### tuple ### allow tcp 8000:8100,8765 0.0.0.0/0 any 0.0.0.0/0 in_wlan0\n"
          "### tuple ### allow udp 7000 0.0.0.0/0 any 0.0.0.0/0 in\n"
          "### tuple ### limit tcp 7100 0.0.0.0/0 any 0.0.0.0/0 in\n"
          "### tuple ### allow tcp 7200 0.0.0.0/0 any 0.0.0.0/0 out\n"
          "### tuple ### allow_log any 7300 0.0.0.0/0 any 0.0.0.0/0 Corvane - in\n"
          "COMMIT\n");
    write(QStringLiteral("etc/ufw/user6.rules"), "*filter\nCOMMIT\n");
    const std::vector<std::tuple<Listener, Access>> cases = {
        {{22, "eth0"}, Access::permitted},    {{9100, "eth0"}, Access::blocked}, {{8765, "wlan0"}, Access::permitted},
        {{8050, "wlan0"}, Access::permitted}, {{8765, "eth0"}, Access::blocked}, {{7000, "eth0"}, Access::blocked},
        {{7100, "eth0"}, Access::permitted},  {{7200, "eth0"}, Access::blocked}, {{7300, "eth0"}, Access::permitted},
        {{6000, "eth0"}, Access::blocked},
    };
    for (const auto& [listener, access] : cases) {
        EXPECT_EQ(firewall.applicationAccess(listener), access) << listener.port << " on " << listener.interfaceName;
    }
    // Port 6000 matches no rule and follows the policy to permitted. Port 9100 stays blocked,
    // since its deny rule still decides.
    enable("ACCEPT");
    EXPECT_EQ(firewall.applicationAccess({6000, "eth0"}), Access::permitted);
    EXPECT_EQ(firewall.applicationAccess({9100, "eth0"}), Access::blocked);
}

// No rule file is written here. Under DROP an unread rule might still allow the port, so the
// answer is unknown rather than blocked; under ACCEPT the policy alone gives permitted.
TEST_F(UfwFirewallTest, RulesThatCannotBeReadLeaveADroppingPolicyUnknown) {
    enable("DROP");
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::unknown);
    enable("ACCEPT");
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::permitted);
}

// The simulated answers are changed after DesktopFirewall is built, so it must consult the two
// objects on each call instead of settling on one at construction.
TEST(DesktopFirewallTest, FirewalldFirstThenUfwElseNone) {
    SimulatedApplicationFirewall firewalld;
    SimulatedApplicationFirewall ufw;
    ufw.nameAnswer = "ufw";
    firewalld.accessAnswer = Access::blocked;
    ufw.accessAnswer = Access::permitted;
    const DesktopFirewall firewall(firewalld, ufw);

    // With both enabled, the opposite access answers reveal which firewall was asked: blocked can
    // only have come from firewalld.
    firewalld.statusAnswer = Status::enabled;
    ufw.statusAnswer = Status::enabled;
    EXPECT_EQ(firewall.status(), Status::enabled);
    EXPECT_EQ(firewall.name(), "firewalld");
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::blocked);

    firewalld.statusAnswer = Status::disabled;
    EXPECT_EQ(firewall.status(), Status::enabled);
    EXPECT_EQ(firewall.name(), "ufw");
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::permitted);

    // With neither enabled there is no firewall to name or to ask, so the name is empty and access
    // is unknown.
    ufw.statusAnswer = Status::disabled;
    EXPECT_EQ(firewall.status(), Status::disabled);
    EXPECT_EQ(firewall.name(), "");
    EXPECT_EQ(firewall.applicationAccess({8765, "eth0"}), Access::unknown);

    // ufw is still disabled here, yet firewalld's unknown must come through and not be reported as
    // disabled.
    firewalld.statusAnswer = Status::unknown;
    EXPECT_EQ(firewall.status(), Status::unknown);
}

}  // namespace
}  // namespace corvane
