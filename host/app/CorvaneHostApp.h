#pragma once

#include "host/app/HostSettings.h"
#include "host/app/PhoneLinkPlatform.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/ConfigService.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/HostConfigState.h"
#include "host/external/KeychainHelper.h"
#include "host/external/ProductCacheService.h"
#include "host/external/ProductLookupService.h"
#include "host/platform/QRCodeGenerator.h"
#include "host/server/BLEAdvertiserService.h"
#include "host/server/BonjourAdvertiser.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/server/WebSocketServer.h"

#include <QtCore/QObject>
#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace corvane {

class Clock;
class HttpClient;
class SecretResolver;

// The platform objects the services run on: the real ones in the program, simulated ones in
// tests.
struct HostPlatform {
    Clock& clock;
    HttpClient& http;
    const SecretResolver& secrets;
};

// The composition root: builds the host's services in start-up order, passes each its
// collaborators, and when the deck is ready wires what runs on it. Tells the user on the
// terminal where the deck is and what was loaded, or why it was not.
class CorvaneHostApp final : public QObject {
    Q_OBJECT
public:
    using TerminalOutput = std::function<void(const QString& line)>;

    CorvaneHostApp(HostPlatform platform, PhoneLinkPlatform phoneLink, HostSettings settings, TerminalOutput terminal,
                   QObject* parent = nullptr);
    ~CorvaneHostApp() override;

    // Starts the configuration service with the process's full argument list.
    void start(const QStringList& arguments);

    ConfigService& configService() { return configService_; }
    WebSocketServer& server() { return server_; }
    BonjourAdvertiser& bonjourAdvertiser() { return bonjourAdvertiser_; }
    BLEAdvertiserService& bleAdvertiser() { return bleAdvertiser_; }
    // The pairing card shows the pairing code only when the terminal is one a person looks at.
    void setShowsPairingCode(bool shows) { showsPairingCode_ = shows; }
    // Present once a deck was loaded at start-up.
    ConfigSnapshotStore* snapshotStore() { return snapshotStore_ ? &*snapshotStore_ : nullptr; }

    // <XDG data folder>/Corvane/ConfigBackups.
    static QString backupsDirectory();

Q_SIGNALS:
    // The start-up after the configuration service became ready has run.
    void initialSetupFinished();

private:
    void handleInitialSetup();
    void wirePhoneLinkObservers();
    void startPhoneLink(const Config& config);
    void printPairingCard();

    HostPlatform platform_;
    TerminalOutput terminal_;
    ConfigService configService_;
    std::optional<ConfigSnapshotStore> snapshotStore_;

    // The phone link: the shared deck state, the server, its publication and advertising.
    HostConfigState configState_;
    QSettings userDefaults_;
    KeychainHelper keychain_;
    NetworkDiagnostics diagnostics_;
    QRCodeGenerator addresses_;
    // Opened once a deck is served: a host without a deck writes nothing.
    std::optional<ProductCacheService> productCache_;
    std::optional<ProductLookupService> productLookup_;
    WebSocketServer server_;
    ConfigPublicationCoordinator publicationCoordinator_;
    BonjourAdvertiser bonjourAdvertiser_;
    BLEAdvertiserService bleAdvertiser_;
    bool showsPairingCode_ = false;
    bool pairingCardShown_ = false;
};

}  // namespace corvane
