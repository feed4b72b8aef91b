#pragma once

#include "host/app/EffectiveDeckWiring.h"
#include "host/app/HostSettings.h"
#include "host/config/ChromeSectionDataLoader.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/ConfigService.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/HostConfigState.h"
#include "host/config/SimulatedLiveSections.h"
#include "host/platform/FileEventSource.h"
#include "host/platform/LocalDates.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace corvane {

class ApplicationIcons;
class Clock;
class DesktopOpener;
class HttpClient;
class SecretResolver;

// The platform objects the services run on: the real ones in the program, simulated ones in
// tests.
struct HostPlatform {
    Clock& clock;
    HttpClient& http;
    const SecretResolver& secrets;
    FileEventSourceFactory fileEvents;
    const ApplicationIcons& applicationIcons;
    DesktopOpener& opener;
    LocalDates dates;
};

// The composition root: builds the host's services in start-up order, passes each its
// collaborators, and when the deck is ready wires what runs on it. Tells the user on the
// terminal where the deck is and what was loaded, or why it was not, and then each reload and
// each failed one.
class CorvaneHostApp final : public QObject {
    Q_OBJECT
public:
    using TerminalOutput = std::function<void(const QString& line)>;

    CorvaneHostApp(HostPlatform platform, HostSettings settings, TerminalOutput terminal, QObject* parent = nullptr);
    ~CorvaneHostApp() override;

    // Starts the configuration service with the process's full argument list.
    void start(const QStringList& arguments);

    HostConfigState& configState() { return configState_; }
    ConfigService& configService() { return configService_; }
    ConfigPublicationCoordinator& publication() { return publication_; }
    // Present once a deck was loaded at start-up.
    ConfigSnapshotStore* snapshotStore() { return snapshotStore_ ? &*snapshotStore_ : nullptr; }

    // <XDG data folder>/Corvane/ConfigBackups.
    static QString backupsDirectory();

Q_SIGNALS:
    // The start-up after the configuration service became ready has run.
    void initialSetupFinished();

private:
    void handleInitialSetup();
    void reportError();
    // The port the phone link server runs on; it is not part of the host yet.
    static std::int64_t serverPort() { return 0; }

    HostPlatform platform_;
    TerminalOutput terminal_;
    HostConfigState configState_;
    ConfigService configService_;
    // Without a transport until the phone link server is part of the host.
    ConfigPublicationCoordinator publication_;
    // The live sections' sources, empty until the desktop services are part of the host.
    SimulatedDockApps dockService_;
    SimulatedBrowserTabs browserTabService_;
    SimulatedVSCodeWindows vscodeService_;
    SimulatedSpaces spacesService_;
    ChromeSectionDataLoader chromeSectionDataLoader_;
    EffectiveDeckWiring deckWiring_;
    std::optional<ConfigSnapshotStore> snapshotStore_;
};

}  // namespace corvane
