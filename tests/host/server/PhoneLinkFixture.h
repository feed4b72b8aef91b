#pragma once

// The phone link server over simulated time, randomness, keyring, network and products, on a
// real listener on 127.0.0.1, serving a small deck, with phones that connect to it.

#include "core/model/Config.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/HostConfigState.h"
#include "host/external/KeychainHelper.h"
#include "host/external/ProductCacheService.h"
#include "host/external/ProductLookupService.h"
#include "host/external/SecretResolver.h"
#include "host/platform/base/RandomSource.h"
#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/platform/network/NetworkPathMonitor.h"
#include "host/platform/network/QtTcpListener.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/server/WebSocketServer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/TestPhone.h"
#include "tests/host/support/simulated/SimulatedApplicationFirewall.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedHttpClient.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedNetworkPaths.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>
#include <QtCore/QSettings>

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::host_test {

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t freePort();

// Pages "home" (a button, a hidden button, a group with a member) and "second"; a navigation
// bar with a page item, a button item and a menu whose entries are a button and a sheet; one
// Dock app.
Config phoneLinkDeck();

class PhoneLinkFixture : public ::testing::Test {
protected:
    PhoneLinkFixture();
    ~PhoneLinkFixture() override;

    // (Re)builds the server with these launch arguments; the coordinator is rebuilt with it.
    void makeServer(QStringList launchArguments = {});
    // Starts it on a free port of 127.0.0.1 and waits until it runs.
    void startServer();
    std::unique_ptr<TestPhone> connectPhone() const;
    // A phone that has answered its challenge; the messages of its authentication are taken.
    std::unique_ptr<TestPhone> pairedPhone() const;

    TemporaryHome home;
    SimulatedClock clock;
    SequenceRandomSource random;
    SimulatedSecretStore keyring;
    KeychainHelper keychain{keyring};
    QSettings userDefaults;
    SimulatedNetworkInterfaceSource interfaces;
    SimulatedApplicationFirewall firewall;
    NetworkDiagnostics diagnostics{interfaces, firewall, [] { return ApplicationFirewall::Listener{50123, "en0"}; }};
    SimulatedNetworkPaths paths;
    SimulatedHttpClient http;
    SecretResolver secrets;
    ProductCacheService productCache;
    ProductLookupService productLookup{secrets, http};
    HostConfigState configState;
    std::unique_ptr<WebSocketServer> server;
    std::unique_ptr<ConfigPublicationCoordinator> coordinator;
};

}  // namespace corvane::host_test
