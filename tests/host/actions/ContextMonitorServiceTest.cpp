/*
 * Drives a ContextMonitorService through its sources and checks which MacContext values it
 * publishes and when. Window, desktop, screen and output changes make it build a context, and one
 * equal to the last is not published again. With simulated sources a setter has published by the
 * time it returns, so those tests read the published list straight away. The tests on the
 * NetworkManager and PulseAudio sources talk to services the tests start themselves, so they run
 * the event loop until a name arrives. In both cases MonitoredDesk wires the monitor up and
 * records its output.
 */
#include "host/actions/ContextMonitorService.h"
#include "host/platform/audio/PulseAudioOutputSource.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/platform/network/NetworkManagerWiFiSource.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeNetworkManager.h"
#include "tests/host/support/PrivateSoundServer.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedKeptNameSource.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedScreenSource.h"
#include "tests/host/support/simulated/SimulatedWindowApplications.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <net/if.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The ids 1 and 2 are what setActive refers to. Only the editor's class, "Gnome-text-editor", is
// registered with the simulated applications, so the two windows take different paths to a display
// name.
const DesktopWindow editor{1, "org.gnome.TextEditor", "gnome-text-editor", "Gnome-text-editor", "notes.txt"};
const DesktopWindow terminal{2, "org.gnome.Terminal", "gnome-terminal-server", "Gnome-terminal",
                             "me@box: /srv/www \u2014 vim"};

// Marked up and without an address, so the name is what tells one interface from another in these
// tests.
InterfaceAddress named(const std::string& name) { return InterfaceAddress::withoutAddress(name, IFF_UP); }

// A monitor over a simulated desktop with the given Wi-Fi and output sources, and what it
// published.
struct MonitoredDesk {
    // The monitor works on references to both sources, so the caller must keep them alive longer
    // than this desk.
    MonitoredDesk(KeptNameSource& wifi, KeptNameSource& audio)
        : monitor({windows, applications, screens, wifi, audio, interfaces}) {
        // Both windows exist from the start but neither is active, so a test decides when
        // something comes to the front.
        windows.setWindows({editor, terminal});
        applications.set("Gnome-text-editor", {"org.gnome.TextEditor", "Text Editor"});
        interfaces.setAddresses(std::vector<InterfaceAddress>{named("lo"), named("enp3s0")});
        // Set before anyone can call startMonitoring, so the first context is recorded too. The
        // callback holds this pointer, so the struct has to stay where it was built.
        monitor.onContextChanged = [this](const MacContext& context) { published.push_back(context); };
    }

    SimulatedWindowLayer windows;
    SimulatedWindowApplications applications;
    SimulatedScreenSource screens;
    SimulatedNetworkInterfaceSource interfaces;
    // Declared after the simulated sources it refers to: members are built in order and destroyed
    // in reverse, so the sources exist for the monitor's whole life.
    ContextMonitorService monitor;
    std::vector<MacContext> published;
};

class ContextMonitorServiceTest : public ::testing::Test {
protected:
    SimulatedKeptNameSource wifi;
    SimulatedKeptNameSource audio;
    // Has to follow wifi and audio, which it takes by reference.
    MonitoredDesk desk{wifi, audio};
};

TEST_F(ContextMonitorServiceTest, PublishesTheFrontApplicationOnlyWhenSomethingChanged) {
    std::int64_t space = 2;
    // Captured by reference, so a later assignment to space is what the monitor gets the next time
    // it asks.
    desk.monitor.getActiveSpaceNumber = [&] { return space; };
    wifi.setName("Home");
    audio.setName("Speakers");
    desk.windows.setActive(editor.id);
    // The editor is already active, so starting builds a context at once. Exactly one is expected
    // in total: the names and the window set beforehand publish nothing of their own.
    desk.monitor.startMonitoring();
    ASSERT_EQ(desk.published.size(), 1u);
    MacContext expected{"org.gnome.TextEditor", "Text Editor", 2, "Home", std::nullopt, false, false, "Speakers"};
    EXPECT_EQ(desk.published[0], expected);
    EXPECT_EQ(desk.monitor.currentContext(), expected);

    desk.windows.setActive(std::nullopt);  // nothing in front: nothing to build
    desk.windows.setActive(editor.id);     // the same again
    EXPECT_EQ(desk.published.size(), 1u);

    // Another desktop with the same application in front: only the Space differs.
    space = 3;
    // Assigning space notifies nobody; this event makes the monitor ask again. The 3 in the new
    // context comes from the callback, not from the arguments here.
    desk.windows.setDesktops(4, 2);
    ASSERT_EQ(desk.published.size(), 2u);
    expected.activeSpace = 3;
    EXPECT_EQ(desk.published[1], expected);
}

TEST_F(ContextMonitorServiceTest, ATerminalInFrontCarriesItsContext) {
    desk.monitor.startMonitoring();
    EXPECT_TRUE(desk.published.empty());  // no window is active yet
    desk.windows.setActive(terminal.id);
    ASSERT_EQ(desk.published.size(), 1u);
    EXPECT_EQ(desk.published[0].frontmostApp, "org.gnome.Terminal");
    // No application is registered for this window's class, so the class itself serves as the
    // name, while the identifier still comes from the window.
    EXPECT_EQ(desk.published[0].frontmostAppName, "Gnome-terminal");
    // The title is taken apart: "/srv/www" between the colon and the dash is the directory, "vim"
    // after the dash the program, and the whole title is kept as well.
    EXPECT_EQ(desk.published[0].terminalContext,
              (TerminalContext{std::nullopt, "vim", "/srv/www", "me@box: /srv/www \u2014 vim"}));
    // This test leaves getActiveSpaceNumber unset, which gives an empty Space rather than a
    // number.
    EXPECT_FALSE(desk.published[0].activeSpace);
}

TEST_F(ContextMonitorServiceTest, ScreensAndOutputsRebuildItButANewNetworkWaits) {
    desk.windows.setActive(editor.id);
    desk.monitor.startMonitoring();
    // Index 0 is the context from starting with the editor in front; the second screen beside
    // eDP-1 produces index 1.
    desk.screens.setScreens({"eDP-1", "HDMI-1"});
    ASSERT_EQ(desk.published.size(), 2u);
    EXPECT_EQ(desk.published[1].hasExternalDisplay, true);

    audio.setName("USB Headset");
    ASSERT_EQ(desk.published.size(), 3u);
    EXPECT_EQ(desk.published[2].audioOutputDevice, "USB Headset");

    // Joining a network or a tunnel coming up shows at the next event.
    wifi.setName("Office");
    // wg0 takes the place of enp3s0, so a rebuild at this point would change both the network name
    // and the tunnel flag. The count staying at 3 shows that neither source triggers one.
    desk.interfaces.setAddresses(std::vector<InterfaceAddress>{named("lo"), named("wg0")});
    EXPECT_EQ(desk.published.size(), 3u);
    // The screen change is the event. The rebuild reads every source afresh, so "Office" and wg0
    // appear in the same context as the lost external display.
    desk.screens.setScreens({"eDP-1"});
    ASSERT_EQ(desk.published.size(), 4u);
    EXPECT_EQ(desk.published[3].networkSSID, "Office");
    EXPECT_EQ(desk.published[3].vpnActive, true);
    EXPECT_EQ(desk.published[3].hasExternalDisplay, false);
}

TEST(ContextMonitorVPNTest, TunnelsByName) {
    // Turns bare names into the interface list that checkVPNActive takes, so each case below is
    // just a set of names.
    const auto active = [](std::vector<std::string> names) {
        std::vector<InterfaceAddress> list;
        for (const auto& name : names) list.push_back(named(name));
        return ContextMonitorService::checkVPNActive(list);
    };
    // utun0 on its own does not count as a tunnel, whereas utun1 below does.
    EXPECT_FALSE(active({"lo", "en0", "utun0"}));
    // Each name joins a list that gives false without it, so the added name alone turns the
    // answer. "wg-home" shows that no number has to follow the prefix.
    for (const std::string tunnel : {"utun1", "ppp0", "ipsec0", "tun0", "tap3", "wg0", "wg-home"})
        EXPECT_TRUE(active({"lo", "en0", "utun0", tunnel})) << tunnel;
    EXPECT_FALSE(active({"wlan0", "docker0"}));
    // Having no interface list at all is answered as no tunnel.
    EXPECT_FALSE(ContextMonitorService::checkVPNActive(std::nullopt));
}

// The services the real sources talk to are started by the tests; under the test services
// they must be there, elsewhere the tests skip without them.
bool sourceServicesInstalled() {
    return host_test::FakeNetworkManager::installed() && host_test::PrivateSoundServer::installed();
}

// A macro and not a function because FAIL and GTEST_SKIP return from the function they stand in;
// inside a helper they would end the helper and the test would carry on. It must come before
// anything that starts a service.
#define REQUIRE_SOURCE_SERVICES()                                                            \
    if (!sourceServicesInstalled()) {                                                        \
        if (!qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP")) FAIL() << "not installed"; \
        GTEST_SKIP() << "needs python3-dbusmock and pulseaudio";                             \
    }

// The real Wi-Fi and output sources, the rest simulated; the editor is in front.
struct SourcesAndDesk {
    SourcesAndDesk(QDBusConnection bus, const QString& soundServer)
        : wifi(std::move(bus)), audio(clock, soundServer.toStdString()) {
        // With the editor active before monitoring starts, the constructor already leaves one
        // published context behind.
        desk.windows.setActive(editor.id);
        desk.monitor.startMonitoring();
        // Started after the monitor is listening, so the output's name reaches it as a change and
        // not as part of the first context.
        audio.start();
    }

    // The order matters: audio uses the clock, and the desk refers to both wifi and audio, so it
    // is built last and destroyed first.
    SimulatedClock clock;
    NetworkManagerWiFiSource wifi;
    PulseAudioOutputSource audio;
    MonitoredDesk desk{wifi, audio};
};

TEST(ContextMonitorSourcesTest, FollowsTheNetworkAndTheDefaultOutput) {
    REQUIRE_SOURCE_SERVICES();
    host_test::FakeNetworkManager network;
    ASSERT_TRUE(network.running());
    host_test::PrivateSoundServer sound({QStringLiteral("Desk"), QStringLiteral("HDMI")});
    ASSERT_FALSE(sound.address().isEmpty());
    const QString device = network.addWiFiDevice(QStringLiteral("wlan0"));
    const QString home = network.addAccessPoint(device, QStringLiteral("home"), QStringLiteral("Home Net"));
    ASSERT_TRUE(network.setActiveAccessPoint(device, home));

    SourcesAndDesk real(network.connect(), sound.address());
    // The output's name arrives as a change of its own, which builds the context again.
    ASSERT_TRUE(host_test::waitUntil(
        [&] { return !real.desk.published.empty() && real.desk.published.back().audioOutputDevice == "Desk"; }));
    ASSERT_TRUE(host_test::waitUntil([&] { return real.wifi.name() == "Home Net"; }));
    // A new network name does not publish by itself, which is why the wait above asks the source
    // directly. This screen change then makes the monitor read the name.
    real.desk.screens.setScreens({"eDP-1", "HDMI-1"});
    EXPECT_EQ(real.desk.published.back().networkSSID, "Home Net");
    EXPECT_EQ(real.desk.published.back().audioOutputDevice, "Desk");

    ASSERT_TRUE(sound.setDefaultOutput(QStringLiteral("HDMI")));
    ASSERT_TRUE(host_test::waitUntil([&] { return real.desk.published.back().audioOutputDevice == "HDMI"; }));

    const QString office = network.addAccessPoint(device, QStringLiteral("office"), QStringLiteral("Office"));
    ASSERT_TRUE(network.setActiveAccessPoint(device, office));
    ASSERT_TRUE(host_test::waitUntil([&] { return real.wifi.name() == "Office"; }));
    // In NetworkManager the object path "/" stands for no access point, so the source has to drop
    // its name instead of keeping "Office".
    ASSERT_TRUE(network.setActiveAccessPoint(device, QStringLiteral("/")));
    ASSERT_TRUE(host_test::waitUntil([&] { return !real.wifi.name(); }));
}

TEST(ContextMonitorSourcesTest, NothingWaitsForAMissingOrStalledService) {
    REQUIRE_SOURCE_SERVICES();
    // Missing: a bus without NetworkManager, a sound server socket that does not exist.
    {
        host_test::PrivateDBus emptyBus;
        QTemporaryDir nowhere;
        QElapsedTimer elapsed;
        elapsed.start();
        // The directory is new and empty, so the socket path in it leads nowhere.
        SourcesAndDesk real(emptyBus.connect(), QStringLiteral("unix:") + nowhere.filePath(QStringLiteral("native")));
        // Checked without running the event loop: the first context is built during construction,
        // with both names empty.
        ASSERT_EQ(real.desk.published.size(), 1u);
        EXPECT_FALSE(real.desk.published[0].networkSSID);
        EXPECT_FALSE(real.desk.published[0].audioOutputDevice);
        // The sound server is tried again later.
        EXPECT_TRUE(host_test::waitUntil([&] { return real.clock.pendingCalls() == 1; }));
        // Measured in real time. Staying below the source's own call timeout shows that nothing
        // sat waiting for a reply to the end.
        EXPECT_LT(elapsed.elapsed(), NetworkManagerWiFiSource::callTimeout.count());
    }

    // Stalled: both services stop answering before the sources first ask them.
    host_test::FakeNetworkManager network;
    ASSERT_TRUE(network.running());
    const QString device = network.addWiFiDevice(QStringLiteral("wlan0"));
    const QString home = network.addAccessPoint(device, QStringLiteral("home"), QStringLiteral("Home Net"));
    ASSERT_TRUE(network.setActiveAccessPoint(device, home));
    host_test::PrivateSoundServer sound({QStringLiteral("Desk")});
    ASSERT_FALSE(sound.address().isEmpty());
    // Freezing has to come before SourcesAndDesk is built, otherwise a name might be read in time
    // and the empty names below would prove nothing.
    network.freeze();
    sound.freeze();

    QElapsedTimer elapsed;
    elapsed.start();
    SourcesAndDesk real(network.connect(), sound.address());
    // Counts turns of the event loop. Five ticks of a 10 ms timer can only happen if the pending
    // requests do not block this thread.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(host_test::waitUntil([&] { return ticks >= 5; }));
    real.desk.screens.setScreens({"eDP-1", "HDMI-1"});
    // One context from starting and one from the screens. An output name getting through would
    // have added a third.
    ASSERT_EQ(real.desk.published.size(), 2u);
    EXPECT_EQ(real.desk.published[1].hasExternalDisplay, true);
    EXPECT_FALSE(real.desk.published[1].networkSSID);
    EXPECT_FALSE(real.desk.published[1].audioOutputDevice);
    // Also makes sure the names above were empty while the requests were still open, not because
    // they had timed out.
    EXPECT_LT(elapsed.elapsed(), NetworkManagerWiFiSource::callTimeout.count());

    // Once they answer again, the names arrive.
    network.thaw();
    sound.thaw();
    ASSERT_TRUE(host_test::waitUntil([&] { return real.desk.published.back().audioOutputDevice == "Desk"; }));
    // A change made after the thaw, so the check does not depend on what became of the request
    // that was stalled. The source is asked directly, as no event publishes the new network.
    const QString office = network.addAccessPoint(device, QStringLiteral("office"), QStringLiteral("Office"));
    ASSERT_TRUE(network.setActiveAccessPoint(device, office));
    EXPECT_TRUE(host_test::waitUntil([&] { return real.wifi.name() == "Office"; }));
}

}  // namespace
}  // namespace corvane
