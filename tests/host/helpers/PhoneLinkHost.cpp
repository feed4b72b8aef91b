// corvane_phone_link_host: the host's phone link alone, in a process of its own, for the tests
// that attack it and measure what it holds. It serves a small deck on 127.0.0.1 over the real
// clock in test mode (the test pairing code), prints "port <n>" once it listens, writes its log
// to standard error and runs until it is terminated.

#include "core/model/Config.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/HostConfigState.h"
#include "host/external/KeychainHelper.h"
#include "host/platform/base/RandomSource.h"
#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/platform/network/QtTcpListener.h"
#include "host/platform/time/SystemClock.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/server/WebSocketServer.h"
#include "tests/host/support/FreePort.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <csignal>
#include <cstdio>

namespace {

using namespace corvane;

// Five pages of twenty buttons.
Config smallDeck() {
    Config deck;
    for (int pageIndex = 0; pageIndex < 5; ++pageIndex) {
        ConfigPage page;
        page.id = "page" + std::to_string(pageIndex);
        for (int buttonIndex = 0; buttonIndex < 20; ++buttonIndex) {
            ButtonConfig button;
            button.id = page.id + "-button" + std::to_string(buttonIndex);
            button.label = "Button " + std::to_string(buttonIndex);
            page.buttons.push_back(std::move(button));
        }
        deck.pages.push_back(std::move(page));
    }
    return deck;
}

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t freePort() { return host_test::freeListenPort(); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=false"));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });

    QTemporaryDir folder;
    SystemClock clock;
    SystemRandomSource random;
    SimulatedSecretStore keyring;
    KeychainHelper keychain(keyring);
    QSettings userDefaults(folder.filePath("settings.ini"), QSettings::IniFormat);
    SimulatedNetworkInterfaceSource interfaces;
    const NoApplicationFirewall firewall;
    const NetworkDiagnostics diagnostics(interfaces, firewall, [] { return ApplicationFirewall::Listener{}; });
    HostConfigState configState;
    configState.installConfigured(smallDeck());
    configState.installEffective(smallDeck());
    WebSocketServer server(configState,
                           {
                               .clock = clock,
                               .random = random,
                               .keychain = keychain,
                               .userDefaults = userDefaults,
                               .diagnostics = diagnostics,
                               .listeners = QtTcpListener::factory(QHostAddress::LocalHost),
                               .pathMonitors = [](NetworkPathMonitor::Handler) { return nullptr; },
                           },
                           {.launchArguments = {QStringLiteral("--test-mode")}});
    ConfigPublicationCoordinator coordinator(configState, &server);
    server.requestServices().publicationCoordinator = &coordinator;

    QObject::connect(&server, &WebSocketServer::runningChanged, [&] {
        if (!server.isRunning()) return;
        std::printf("port %u\n", static_cast<unsigned>(server.port()));
        std::fflush(stdout);
    });
    server.start(freePort());
    return QCoreApplication::exec();
}
