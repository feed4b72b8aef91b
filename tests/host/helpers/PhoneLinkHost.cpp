// corvane_phone_link_host: the host's phone link alone, in a process of its own, for the tests
// that attack it and measure what it holds. It serves a small deck on 127.0.0.1 (and ::1 where
// the machine has it) over the real clock in test mode (the test pairing code), prints
// "port <n>" once it listens, writes its log to standard error and runs until it is terminated. Built with
// AddressSanitizer, it notes its live heap every millisecond in the file CORVANE_LIVE_HEAP_FIGURES names (see
// LiveHeapFigures.h).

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
#include "tests/host/attack/LoopbackListeners.h"
#include "tests/host/support/FreePort.h"
#include "tests/host/support/LiveHeapFigures.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#if defined(CORVANE_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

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

// Notes the live heap from now until the process ends, on a thread of its own, when the test
// asks for it.
void noteLiveHeap() {
#if defined(CORVANE_ADDRESS_SANITIZER)
    const QByteArray path = qgetenv("CORVANE_LIVE_HEAP_FIGURES");
    if (path.isEmpty()) return;
    std::thread([figures = std::make_unique<host_test::LiveHeapFigures>(path.toStdString())] {
        for (;;) {
            figures->note(__sanitizer_get_current_allocated_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
#endif
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=false"));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    noteLiveHeap();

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
                               .listeners = host_test::LoopbackListeners::factory(),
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
