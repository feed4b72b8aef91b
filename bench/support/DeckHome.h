#pragma once

// A configuration service on a temporary home folder with simulated collaborators, for the
// benchmarks that measure a deck change end to end. Header only: the benchmark support library
// does not link the host.

#include "bench/support/BenchApplications.h"
#include "host/config/ConfigService.h"
#include "host/config/HostConfigState.h"
#include "host/external/SecretResolver.h"
#include "host/platform/applications/DesktopApplications.h"
#include "host/platform/icons/ApplicationIconLookup.h"
#include "host/platform/icons/ThemeDesktopIcons.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedFileEvents.h"
#include "tests/host/support/simulated/SimulatedHttpClient.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <optional>
#include <string>

namespace corvane::bench {

// The installed bench applications as the desktop's applications.
class BenchDesktopApplications final : public DesktopApplications {
public:
    explicit BenchDesktopApplications(const BenchApplications& applications)
        : entries_({applications.applicationsFolder()}) {}

    std::optional<DesktopEntry> application(std::string_view desktopId) override { return entries_.find(desktopId); }
    std::optional<std::string> defaultFileManager() override { return std::nullopt; }
    std::optional<std::vector<std::string>> favoriteApps() override { return std::nullopt; }
    std::uint64_t changeStamp() override { return entries_.changeStamp(); }

private:
    DesktopEntryFiles entries_;
};

class DeckHome {
    // The applications the launch buttons open are installed: their icons are looked up as on a desktop.
    BenchApplications applications;
    BenchDesktopApplications desktopApplications{applications};
    SimulatedClock iconClock;
    ThemeDesktopIcons desktopIcons{IconTheme({{applications.iconsFolder()}, {}, ""}, iconClock)};
    const ApplicationIconLookup icons{desktopApplications, desktopIcons};
    SimulatedDesktopOpener opener;

public:
    DeckHome()
        : service(configState,
                  {.http = http,
                   .secrets = secrets,
                   .starterEndpoint = QUrl(),
                   .clock = clock,
                   .fileEvents = fileEvents.factory(),
                   .applicationIcons = icons,
                   .opener = opener,
                   .dates = LocalDates("en_US", "UTC")},
                  std::nullopt, home.path()) {}

    QString deckPath() const { return home.filePath(".corvane/buttons.yaml"); }

    bool writeDeck(const std::string& text) const {
        QFile file(deckPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    }

    // Writes the deck and runs the service's setup to readiness; false when the deck does not load.
    bool start(const std::string& text) { return prepare(text) && load(); }

    // Writes the deck file.
    bool prepare(const std::string& text) {
        QDir(home.path()).mkpath(".corvane");
        return writeDeck(text);
    }

    // Runs the service's setup on the deck file to readiness, as the host does at start; false
    // when the deck does not load.
    bool load() {
        service.start({"bench"});
        while (!service.isReady()) QCoreApplication::processEvents();
        return service.config().has_value();
    }

    // Waits until a worker has indexed the loaded deck for edits.
    void awaitIndexed() {
        std::optional<DeckFile::Change> change = QCoro::waitFor(service.deckFile().change());
        if (change) change->loaded().keptOnceIndexed();
    }

    QTemporaryDir home;
    SimulatedHttpClient http;
    const SecretResolver secrets;
    SimulatedClock clock;
    SimulatedFileEvents fileEvents;
    HostConfigState configState;
    ConfigService service;
};

}  // namespace corvane::bench
