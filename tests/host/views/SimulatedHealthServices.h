/*
 * Builds one ready-made set of services for the health window, so a test can change a single part
 * and see what the window shows. The constructor puts the parts into their starting state and
 * services() hands them over together. The interfaces, firewall and computer name are not handed
 * over themselves: they reach the window through the diagnostics and addresses built on them.
 */
#pragma once

// Everything the health window reads and drives, simulated: a deck, a running phone link on
// port 50123, discovery advertising, key events allowed, an automation check answering after
// a second on a simulated clock, and one wired interface without network problems.

#include "host/platform/desktop/SystemSettingsPanes.h"
#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "host/platform/windows/AutomationChecker.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/views/DeckStatus.h"
#include "host/views/DiscoveryStatus.h"
#include "host/views/HealthCheckContent.h"
#include "host/views/PhoneLinkStatus.h"
#include "tests/host/support/simulated/SimulatedApplicationFirewall.h"
#include "tests/host/support/simulated/SimulatedAutomationChecker.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedDeckStatus.h"
#include "tests/host/support/simulated/SimulatedDiscoveryStatus.h"
#include "tests/host/support/simulated/SimulatedKeyEvents.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedPhoneLinkStatus.h"
#include "tests/host/support/simulated/SimulatedSystemSettingsPanes.h"

#include <net/if.h>

namespace corvane::host_test {

struct SimulatedHealthServices {
    static constexpr std::chrono::milliseconds automationDelay{1000};

    // The body runs after every member is built, so diagnostics and addresses are constructed
    // before interfaces is given its address.
    SimulatedHealthServices() {
        deck.set(std::nullopt, 24);
        server.setPort(50123);
        server.setRunning(true);
        discovery.set(true, "Studio", std::nullopt);
        interfaces.setAddresses(std::vector<InterfaceAddress>{
            InterfaceAddress::ipv4("eth0", "192.168.1.20", IFF_UP | IFF_RUNNING | IFF_BROADCAST)});
    }

    // The braces fill HealthCheckServices by position, so their order has to match what that type
    // takes.
    HealthCheckServices services() {
        return {deck, server, discovery, keyEvents, automation, settings, diagnostics, addresses, clock};
    }

    // Members are built in the order declared: clock has to stand above automation, interfaces and
    // firewall above diagnostics, and computerName above addresses.
    SimulatedClock clock;
    SimulatedDeckStatus deck;
    SimulatedPhoneLinkStatus server;
    SimulatedDiscoveryStatus discovery;
    SimulatedKeyEvents keyEvents;
    SimulatedAutomationChecker automation{clock, automationDelay};
    SimulatedSystemSettingsPanes settings;
    SimulatedNetworkInterfaceSource interfaces;
    SimulatedApplicationFirewall firewall;
    // The lambda returns the port as a literal and does not ask server, so a test that sets
    // another port there still has 50123 here.
    NetworkDiagnostics diagnostics{interfaces, firewall, [] { return ApplicationFirewall::Listener{50123, "en0"}; }};
    SimulatedComputerName computerName{"Studio"};
    QRCodeGenerator addresses{interfaces, computerName};
};

}  // namespace corvane::host_test
