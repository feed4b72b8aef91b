#pragma once

// Everything the health window reads and drives, simulated: a deck, a running phone link on
// port 50123, discovery advertising, key events allowed, an automation check answering after
// a second on a simulated clock, and one wired interface without network problems.

#include "host/platform/ApplicationFirewall.h"
#include "host/platform/AutomationChecker.h"
#include "host/platform/QRCodeGenerator.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedKeyEvents.h"
#include "host/platform/SystemSettingsPanes.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/views/DeckStatus.h"
#include "host/views/DiscoveryStatus.h"
#include "host/views/HealthCheckContent.h"
#include "host/views/PhoneLinkStatus.h"

#include <net/if.h>

namespace corvane::host_test {

struct SimulatedHealthServices {
    static constexpr std::chrono::milliseconds automationDelay{1000};

    SimulatedHealthServices() {
        deck.set(std::nullopt, 24);
        server.setPort(50123);
        server.setRunning(true);
        discovery.set(true, "Studio", std::nullopt);
        interfaces.setAddresses(std::vector<InterfaceAddress>{
            InterfaceAddress::ipv4("eth0", "192.168.1.20", IFF_UP | IFF_RUNNING | IFF_BROADCAST)});
    }

    HealthCheckServices services() {
        return {deck, server, discovery, keyEvents, automation, settings, diagnostics, addresses, clock};
    }

    SimulatedClock clock;
    SimulatedDeckStatus deck;
    SimulatedPhoneLinkStatus server;
    SimulatedDiscoveryStatus discovery;
    SimulatedKeyEvents keyEvents;
    SimulatedAutomationChecker automation{clock, automationDelay};
    SimulatedSystemSettingsPanes settings;
    SimulatedNetworkInterfaceSource interfaces;
    SimulatedApplicationFirewall firewall;
    NetworkDiagnostics diagnostics{interfaces, firewall, [] { return ApplicationFirewall::Listener{50123, "en0"}; }};
    SimulatedComputerName computerName{"Studio"};
    QRCodeGenerator addresses{interfaces, computerName};
};

}  // namespace corvane::host_test
