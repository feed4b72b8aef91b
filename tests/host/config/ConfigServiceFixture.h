#pragma once

// A configuration service on a temporary home folder, over a simulated clock, simulated file
// events, a simulated application catalogue and the en_US locale in Berlin's time zone.

#include "host/config/ConfigService.h"
#include "host/config/FileWatcher.h"
#include "host/config/HostConfigState.h"
#include "host/external/SecretResolver.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedApplicationIcons.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedFileEvents.h"
#include "tests/host/support/simulated/SimulatedHttpClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::host_test {

// "version: 1", a grid and these pages.
inline std::string deckText(const std::string& pages, const std::string& rest = "") {
    return "version: 1\ngrid:\n  columns: 3\n" + rest + "pages:\n" + pages;
}

// One page "home" with buttons b1 … bN labelled with the prefix and their number.
inline std::string labelledDeck(int buttons, const std::string& labelPrefix = "Button ", const std::string& rest = "") {
    std::string page = "  - id: home\n    buttons:\n";
    for (int n = 1; n <= buttons; ++n) {
        page += "      - id: b" + std::to_string(n) + "\n        label: " + labelPrefix + std::to_string(n) + "\n";
    }
    return deckText(page, rest);
}

class ConfigServiceTest : public ::testing::Test {
protected:
    struct Change {
        Config config;
        std::optional<ConfigDiff> diff;
    };

    ConfigService::Collaborators collaborators() {
        return {.http = http,
                .secrets = secrets,
                .starterEndpoint = QUrl(),
                .clock = clock,
                .fileEvents = fileEvents.factory(),
                .applicationIcons = icons,
                .opener = opener,
                .dates = LocalDates("en_US", "Europe/Berlin")};
    }

    // Writes the deck file (before start, or as an outside edit).
    void writeDeck(const std::string& text) {
        home.writeFile(".corvane/buttons.yaml", QByteArray::fromStdString(text));
    }

    // Makes the service unless the test made it, runs its setup to readiness and then records
    // what it announces.
    ConfigService& startService(QStringList arguments = {"corvane-host"}) {
        if (!service) service = std::make_unique<ConfigService>(state, collaborators());
        service->start(std::move(arguments));
        EXPECT_TRUE(waitUntil([&] { return service->isReady(); }));
        service->onConfigChanged = [this](const Config& config, const std::optional<ConfigDiff>& diff) {
            changes.push_back({config, diff});
        };
        return *service;
    }

    // An outside edit: the file written, the watcher told, its burst over.
    void editDeck(const std::string& text) {
        writeDeck(text);
        reportChange(home.filePath(".corvane/buttons.yaml"));
    }

    // A change the watcher reports, and the service's look at the file, which compares it off
    // the main thread, over.
    void reportChange(const QString& path, FileEvent::Kind kind = FileEvent::Kind::modified) {
        fileEvents.report(path, kind);
        clock.advance(FileWatcher::latency);
        EXPECT_TRUE(waitUntil([&] { return !service || !service->deckFile().isChanging(); }));
    }

    // The turn of a change of the service's deck file, waited for; drop it soon, every other
    // change waits for it.
    DeckFile::Change turn() { return *run(service->deckFile().change()); }
    // Whether the deck file's baseline (the text the host loaded or wrote last) is `text`.
    bool holdsBaseline(const std::string& text) { return turn().isBaseline(text); }
    // The kept deck file, once indexed.
    KeptDeckFile* keptDeck() { return turn().loaded().keptOnceIndexed(); }

    TemporaryHome home;
    SimulatedHttpClient http;
    SecretResolver secrets;
    SimulatedClock clock;
    SimulatedFileEvents fileEvents;
    SimulatedApplicationIcons icons;
    SimulatedDesktopOpener opener;
    HostConfigState state;
    std::unique_ptr<ConfigService> service;
    std::vector<Change> changes;
};

}  // namespace corvane::host_test
