/*
 * Puts a whole host app together from simulated devices that the fixture owns, so a test can drive
 * the app and then look at what reached those devices. A test first adjusts the members or
 * repoints the pointers, writes a deck if it wants one served, and only then calls makeApp(),
 * start() and, for a phone, pairedPhone(). The app works on the fixture's own objects: advancing
 * the clock or reporting a file event here is how a test makes the app move on. Only the phone's
 * socket on the loopback address is real from the start; the other real pieces have to be put in
 * by the test.
 */
#pragma once

// A host on a temporary home with a simulated desktop and platform, serving phones on
// 127.0.0.1.

#include "host/app/CorvaneHostApp.h"
#include "host/external/SecretResolver.h"
#include "host/platform/base/RandomSource.h"
#include "host/platform/bluetooth/BluetoothPeripheral.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/platform/network/NetworkPathMonitor.h"
#include "host/platform/network/QtTcpListener.h"
#include "host/platform/network/ServicePublisher.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FreePort.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/TestPhone.h"
#include "tests/host/support/simulated/SimulatedApplicationIcons.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedAudioPlayer.h"
#include "tests/host/support/simulated/SimulatedBluetooth.h"
#include "tests/host/support/simulated/SimulatedClipboard.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedDesktopApplications.h"
#include "tests/host/support/simulated/SimulatedDesktopIcons.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedFileEvents.h"
#include "tests/host/support/simulated/SimulatedHttpClient.h"
#include "tests/host/support/simulated/SimulatedKeptNameSource.h"
#include "tests/host/support/simulated/SimulatedKeyEvents.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedNetworkPaths.h"
#include "tests/host/support/simulated/SimulatedNotifications.h"
#include "tests/host/support/simulated/SimulatedPrimarySelection.h"
#include "tests/host/support/simulated/SimulatedScreenSource.h"
#include "tests/host/support/simulated/SimulatedScriptRunner.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"
#include "tests/host/support/simulated/SimulatedServicePublisher.h"
#include "tests/host/support/simulated/SimulatedShortcutRunner.h"
#include "tests/host/support/simulated/SimulatedSpeechSynthesizer.h"
#include "tests/host/support/simulated/SimulatedWindowApplications.h"
#include "tests/host/support/simulated/SimulatedWindowGrabber.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <QtNetwork/QTcpServer>

namespace corvane::host_test {

class HostAppFixture : public ::testing::Test {
protected:
    // Some entries name a member directly, others go through the pointers at the end of the class.
    // The pointers are followed when this runs, so repointing one after makeApp() does not change
    // an app that already exists.
    HostPlatform platform() {
        // The dates are built for Europe/Berlin while the locale entry says UTC. A test that
        // expects a time has to know which of the two the code it exercises reads.
        return {.clock = clock,
                .http = *httpClient,
                .secrets = secrets,
                .fileEvents = fileEvents.factory(),
                .applicationIcons = icons,
                .opener = opener,
                .dates = LocalDates("en_US", "Europe/Berlin"),
                .windows = *windowLayer,
                .screens = screens,
                .desktopApplications = desktopApplications,
                .desktopIcons = desktopIcons,
                .windowApplications = windowApplications,
                .wifiNetwork = wifiNetwork,
                .audioOutput = audioOutput,
                .interfaces = interfaces,
                .locale = {"en_US", "UTC"},
                .press = {.keys = *keyEvents,
                          .clipboard = *clipboardInUse,
                          .selection = *selectionInUse,
                          .primarySelection = *selection,
                          .windowGrabber = *grabber,
                          .launcher = launcher,
                          .notifications = notifications,
                          .shortcuts = shortcuts,
                          .systemActions = *systemActionsInUse,
                          .audio = audio,
                          .speech = *speaker}};
    }

    // The interfaces object is the same one that platform() hands over, so both halves of the app
    // see one simulated network. The listener factory binds to the loopback address, whatever
    // address those interfaces show.
    PhoneLinkPlatform phoneLinkPlatform() {
        return {
            .random = random,
            .keyring = keyring,
            .interfaces = interfaces,
            .firewall = firewall,
            .computerName = computerName,
            .servicePublisher = publisher,
            .bluetooth = bluetooth.factory(),
            .listeners = QtTcpListener::factory(QHostAddress::LocalHost),
            .pathMonitors = paths.factory(),
            .productLookupBase = productLookupBase,
        };
    }

    // Makes the app with default settings but does not start it, so a test can still connect to
    // signals or write the deck. The print callback captures the fixture, which therefore has to
    // outlive the app.
    std::unique_ptr<CorvaneHostApp> makeApp() {
        return std::make_unique<CorvaneHostApp>(platform(), phoneLinkPlatform(), HostSettings{}, print);
    }

    // Starts the app and waits for the start-up that follows the deck's setup, and for the
    // phone link's listener to run or fail when a deck is served.
    void start(CorvaneHostApp& app) {
        // Declared before the context object below, so the flag is still alive when that object's
        // destruction cuts the connection that writes to it.
        bool finished = false;
        // The app may finish a setup again later (a deck that comes after a start without one):
        // the connection ends with this call.
        const QObject waiting;
        // Connected before start() is called, so that a setup finishing during that call is not
        // missed.
        QObject::connect(&app, &CorvaneHostApp::initialSetupFinished, &waiting, [&] { finished = true; });
        app.start({"corvane-host"});
        // A failed ASSERT leaves only this helper, not the test that called it. A test that cannot
        // go on without a running server checks for that itself after the call.
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        const WebSocketServer& server = app.phoneLink().server();
        // A port of 0 means there is no server to wait for. Otherwise an error ends the wait just
        // as a running listener does, so a return from here is no proof that phones can connect.
        if (server.port() > 0) {
            ASSERT_TRUE(waitUntil([&] { return server.isRunning() || server.error(); }));
        }
    }

    // A phone on the app's running server, authenticated with the pairing code.
    static std::unique_ptr<TestPhone> pairedPhone(CorvaneHostApp& app) {
        // Needs a server that is already running, since both the port and the pairing code are
        // read from it. A refused authentication is recorded as a failure, yet the phone is still
        // returned.
        WebSocketServer& server = app.phoneLink().server();
        auto phone = std::make_unique<TestPhone>(server.port());
        EXPECT_EQ(phone->authenticate(server.pairingCode()), (JSONObject{{"success", true}}));
        return phone;
    }

    // A port no one listens on right now.
    static std::uint16_t freePort() { return host_test::freeListenPort(); }

    // A deck whose server port is free right now; `rest` follows the server block. It goes to
    // the test's home, or to another one that stands in for it.
    std::uint16_t writeDeckOnAFreePort(
        const QString& rest =
            QStringLiteral("pages:\n  - id: home\n    buttons:\n      - id: hello\n        label: Hello\n"),
        const TemporaryHome* where = nullptr) {
        // The chosen port goes into the fixed head only: 50123 gives "server:", then "  port:
        // 50123", and `rest` follows on the next line. So `rest` has to begin with a top-level key
        // in the first column, and a "%1" inside it stays as it is.
        const std::uint16_t port = freePort();
        (where ? *where : home)
            .writeFile(".corvane/buttons.yaml",
                       QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\n").arg(port).toUtf8() +
                           rest.toUtf8());
        return port;
    }

    // An outside edit of the deck, as the watcher reports it, and the app's look at the file
    // (compared off the main thread) over.
    void editDeck(CorvaneHostApp& app, const QByteArray& text) {
        // The text has to be on disk before the event is reported, because the report is what
        // makes the app look at the file. Simulated time stands still until it is advanced, and
        // the comparison itself runs on another thread, so the last step waits in real time.
        home.writeFile(".corvane/buttons.yaml", text);
        fileEvents.report(home.filePath(".corvane/buttons.yaml"));
        clock.advance(std::chrono::milliseconds(100));
        EXPECT_TRUE(host_test::waitUntil([&] { return !app.configService().deckFile().isChanging(); }));
    }

    // Declared first, so the temporary home is in place before the other members are made and goes
    // away after them.
    TemporaryHome home;
    SimulatedClock clock;
    SimulatedHttpClient http;
    SecretResolver secrets;
    SimulatedFileEvents fileEvents;
    SimulatedApplicationIcons icons;
    SimulatedDesktopOpener opener;
    SimulatedWindowLayer windows;
    SimulatedScreenSource screens;
    SimulatedDesktopApplications desktopApplications;
    SimulatedDesktopIcons desktopIcons;
    SimulatedWindowApplications windowApplications;
    // Two objects of one type, so a test can change the network's name without touching the audio
    // output's.
    SimulatedKeptNameSource wifiNetwork;
    SimulatedKeptNameSource audioOutput;
    SimulatedKeyEvents keys;
    SimulatedClipboard clipboard;
    // Kept apart from `clipboard`, so text that passes through the selection does not show up
    // where a test looks for pasted text.
    SimulatedClipboard selectionClipboard;
    SimulatedPrimarySelection primarySelection;
    SimulatedWindowGrabber windowGrabber;
    SimulatedApplicationLauncher launcher;
    SimulatedNotifications notifications;
    SimulatedShortcutRunner shortcuts;
    // Has to stand before systemActions, which is constructed with it.
    SimulatedScriptRunner scripts;
    ScriptedSystemActions systemActions{scripts};
    SimulatedAudioPlayer audio;
    SimulatedSpeechSynthesizer speech;
    SequenceRandomSource random;
    SimulatedSecretStore keyring;
    // By default the host appears to have one IPv4 interface that is up and running.
    SimulatedNetworkInterfaceSource interfaces{
        std::vector{InterfaceAddress::ipv4("en0", "192.168.1.20", IFF_UP | IFF_RUNNING | IFF_BROADCAST)}};
    NoApplicationFirewall firewall;
    SimulatedComputerName computerName{"Studio"};
    SimulatedServicePublisher publisher;
    SimulatedBluetooth bluetooth;
    SimulatedNetworkPaths paths;
    QStringList terminal;
    // Collects the lines the app prints, in order, so a test can read them from `terminal`.
    CorvaneHostApp::TerminalOutput print = [this](const QString& line) { terminal.push_back(line); };

    // The pieces a test may point at real ones (HTTP on 127.0.0.1, the test display's) before
    // it makes the app.
    HttpClient* httpClient = &http;
    // Starts as the lookup service's own address. With the simulated client in place no request
    // leaves the process; a test that looks products up through a real client has to set its own
    // server's address here.
    std::string productLookupBase{ProductLookupService::apiBase};
    WindowLayer* windowLayer = &windows;
    KeyEvents* keyEvents = &keys;
    Clipboard* clipboardInUse = &clipboard;
    Clipboard* selectionInUse = &selectionClipboard;
    // Feeds the `primarySelection` entry of the press platform; the entry called `selection` comes
    // from selectionInUse instead.
    PrimarySelection* selection = &primarySelection;
    WindowGrabber* grabber = &windowGrabber;
    SpeechSynthesizer* speaker = &speech;
    SystemActions* systemActionsInUse = &systemActions;
};

}  // namespace corvane::host_test
