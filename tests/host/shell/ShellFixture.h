/*
 * Adds the tray application to the host fixture, with system settings, automation checks and
 * secrets simulated. A test first writes a deck and creates app, then calls makeTray, which builds
 * the tray on that app and the fixture's simulated collaborators. Whether the desktop offers a
 * tray is the test's choice.
 */
#pragma once

// The host of the app's fixture with the tray application the program builds on a desktop.

#include "host/app/TrayApplication.h"
#include "host/external/SecretsStore.h"
#include "host/platform/desktop/SystemSettingsPanes.h"
#include "host/platform/windows/AutomationChecker.h"
#include "tests/host/app/HostAppFixture.h"
#include "tests/host/support/simulated/SimulatedAutomationChecker.h"
#include "tests/host/support/simulated/SimulatedSystemSettingsPanes.h"

#include <memory>

namespace corvane::host_test {

class ShellTest : public HostAppFixture {
protected:
    // Dereferences app, so app must have been created before. A second call replaces the earlier
    // tray.
    void makeTray(bool trayAvailable) {
        tray =
            std::make_unique<TrayApplication>(*app, TrayApplication::Platform{.clipboard = clipboard,
                                                                              .opener = opener,
                                                                              .settings = settingsPanes,
                                                                              .keyEvents = keys,
                                                                              .automation = automation,
                                                                              .clock = clock,
                                                                              .secrets = secretsStore,
                                                                              .loginItem = LoginItem::forApplication(),
                                                                              .trayAvailable = trayAvailable});
    }

    // The one-button deck of writeDeckOnAFreePort() on a given port.
    void writeDeckOnPort(std::uint16_t port) {
        // Overwrites the deck file, which the host picks up at its next load. For port 9000 the
        // server section reads "port: 9000".
        home.writeFile(".corvane/buttons.yaml",
                       QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n  - id: home\n"
                                      "    buttons:\n      - id: hello\n        label: Hello\n")
                           .arg(port)
                           .toUtf8());
    }

    SimulatedSystemSettingsPanes settingsPanes;
    SimulatedAutomationChecker automation{clock, std::chrono::milliseconds{100}};
    SimulatedSecretStore userSecrets;
    // Built on userSecrets, which therefore has to be declared before it.
    SecretsStore secretsStore{userSecrets, "dev.corvane.host.secrets"};
    std::unique_ptr<CorvaneHostApp> app;
    // Declared last so that it is destroyed first, before the app and the simulated parts it was
    // built with.
    std::unique_ptr<TrayApplication> tray;
};

}  // namespace corvane::host_test
