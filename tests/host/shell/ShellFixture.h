#pragma once

// The host on a temporary home over simulated desktop pieces and a real phone link on
// 127.0.0.1, with the tray application the program builds on a desktop.

#include "host/app/CorvaneHostApp.h"
#include "host/app/TrayApplication.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/platform/ApplicationFirewall.h"
#include "host/platform/AutomationChecker.h"
#include "host/platform/BluetoothPeripheral.h"
#include "host/platform/NetworkInterfaceSource.h"
#include "host/platform/NetworkPathMonitor.h"
#include "host/platform/QtTcpListener.h"
#include "host/platform/RandomSource.h"
#include "host/platform/ServicePublisher.h"
#include "host/platform/SimulatedApplicationIcons.h"
#include "host/platform/SimulatedClipboard.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedDesktopApplications.h"
#include "host/platform/SimulatedDesktopIcons.h"
#include "host/platform/SimulatedDesktopOpener.h"
#include "host/platform/SimulatedFileEvents.h"
#include "host/platform/SimulatedHttpClient.h"
#include "host/platform/SimulatedKeptNameSource.h"
#include "host/platform/SimulatedKeyEvents.h"
#include "host/platform/SimulatedScreenSource.h"
#include "host/platform/SimulatedSecretStore.h"
#include "host/platform/SimulatedWindowApplications.h"
#include "host/platform/SimulatedWindowLayer.h"
#include "host/platform/SystemSettingsPanes.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <QtNetwork/QTcpServer>

#include <memory>

namespace corvane::host_test {

class ShellTest : public ::testing::Test {
protected:
    HostPlatform platform() {
        return {.clock = clock,
                .http = http,
                .secrets = secrets,
                .fileEvents = fileEvents.factory(),
                .applicationIcons = icons,
                .opener = opener,
                .dates = LocalDates("en_US", "Europe/Berlin"),
                .windows = windows,
                .screens = screens,
                .desktopApplications = desktopApplications,
                .desktopIcons = desktopIcons,
                .windowApplications = windowApplications,
                .wifiNetwork = wifiNetwork,
                .audioOutput = audioOutput,
                .interfaces = interfaces,
                .locale = {"en_US", "UTC"}};
    }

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
        };
    }

    void makeApp() {
        app = std::make_unique<CorvaneHostApp>(platform(), phoneLinkPlatform(), HostSettings{},
                                               [this](const QString& line) { terminal.push_back(line); });
    }

    void makeTray(bool trayAvailable) {
        tray =
            std::make_unique<TrayApplication>(*app, TrayApplication::Platform{.clipboard = clipboard,
                                                                              .opener = opener,
                                                                              .settings = settingsPanes,
                                                                              .keyEvents = keyEvents,
                                                                              .automation = automation,
                                                                              .clock = clock,
                                                                              .secrets = secretsStore,
                                                                              .loginItem = LoginItem::forApplication(),
                                                                              .trayAvailable = trayAvailable});
    }

    // Starts the app and waits for the start-up that follows the deck's setup, and for the
    // listener to run when a deck is served.
    void start() {
        bool finished = false;
        QObject::connect(app.get(), &CorvaneHostApp::initialSetupFinished, [&] { finished = true; });
        app->start({"corvane-host"});
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        const WebSocketServer& server = app->phoneLink().server();
        if (server.port() > 0) {
            ASSERT_TRUE(waitUntil([&] { return server.isRunning() || server.error(); }));
        }
    }

    // A one-button deck whose server port is free right now.
    std::uint16_t writeDeckOnAFreePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const std::uint16_t port = probe.serverPort();
        home.writeFile(".corvane/buttons.yaml", deckOnPort(port));
        return port;
    }

    static QByteArray deckOnPort(std::uint16_t port) {
        return QStringLiteral(
                   "version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n  - id: home\n"
                   "    buttons:\n      - id: hello\n        label: Hello\n")
            .arg(port)
            .toUtf8();
    }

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
    SimulatedKeptNameSource wifiNetwork;
    SimulatedKeptNameSource audioOutput;
    SequenceRandomSource random;
    SimulatedSecretStore keyring;
    SimulatedNetworkInterfaceSource interfaces{
        std::vector{InterfaceAddress::ipv4("en0", "192.168.1.20", IFF_UP | IFF_RUNNING | IFF_BROADCAST)}};
    NoApplicationFirewall firewall;
    SimulatedComputerName computerName{"Studio"};
    SimulatedServicePublisher publisher;
    SimulatedBluetooth bluetooth;
    SimulatedNetworkPaths paths;
    SimulatedClipboard clipboard;
    SimulatedSystemSettingsPanes settingsPanes;
    SimulatedKeyEvents keyEvents;
    SimulatedAutomationChecker automation{clock, std::chrono::milliseconds{100}};
    SimulatedSecretStore userSecrets;
    SecretsStore secretsStore{userSecrets, "dev.corvane.host.secrets"};
    QStringList terminal;
    std::unique_ptr<CorvaneHostApp> app;
    std::unique_ptr<TrayApplication> tray;
};

}  // namespace corvane::host_test
