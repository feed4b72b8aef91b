#pragma once

#include "host/app/PhoneLinkPlatform.h"
#include "host/external/KeychainHelper.h"
#include "host/external/ProductCacheService.h"
#include "host/external/ProductLookupService.h"
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "host/server/BLEAdvertiserService.h"
#include "host/server/BonjourAdvertiser.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/server/WebSocketServer.h"

#include <QtCore/QObject>
#include <QtCore/QSettings>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <string>

namespace corvane {

class Clock;
class ConfigPublicationCoordinator;
class HostConfigReading;
class HttpClient;
class SecretResolver;

// The host's side of the phones: the server with its pairing code, the barcode services it
// answers scans with, Bonjour and Bluetooth LE advertising, and the pairing card on the
// terminal. Bonjour follows the server: it advertises while the listener runs, with the record
// of the current pairing code (which the record never carries). Main thread only.
class PhoneLink final : public QObject {
    Q_OBJECT
public:
    using TerminalOutput = std::function<void(const QString& line)>;

    struct Services {
        Clock& clock;
        HttpClient& http;
        const SecretResolver& secrets;
        // Where the server reads the deck it serves.
        const HostConfigReading& configState;
    };

    // Restores or creates the pairing code; nothing listens yet.
    PhoneLink(Services services, PhoneLinkPlatform platform, std::string testModePairingCode, TerminalOutput terminal,
              QObject* parent = nullptr);
    ~PhoneLink() override;

    // Tells the terminal when the keyring refused the pairing code (it stays in force for this
    // run), once per failure: now, and from now on whenever it changes.
    void reportKeyringError();
    // Serves the deck from now on: the barcode services open, Bluetooth LE advertising starts
    // (once), and the server listens on the port.
    void start(std::uint16_t port);

    void setPublicationCoordinator(ConfigPublicationCoordinator* coordinator);
    // The pairing card shows the pairing code and the QR code only when the terminal is one a
    // person looks at.
    void setShowsPairingCode(bool shows) { showsPairingCode_ = shows; }

    WebSocketServer& server() { return server_; }
    BonjourAdvertiser& bonjourAdvertiser() { return bonjourAdvertiser_; }
    BLEAdvertiserService& bleAdvertiser() { return bleAdvertiser_; }
    // The host's local address as phones are told it, and the checks of the network's way to
    // the host.
    const QRCodeGenerator& addresses() const { return addresses_; }
    const NetworkDiagnostics& diagnostics() const { return diagnostics_; }

private:
    void wireObservers();
    void printPairingCard();

    Services services_;
    TerminalOutput terminal_;
    QSettings userDefaults_;
    KeychainHelper keychain_;
    NetworkDiagnostics diagnostics_;
    QRCodeGenerator addresses_;
    // Opened once a deck is served: a host without a deck writes nothing.
    std::optional<ProductCacheService> productCache_;
    std::optional<ProductLookupService> productLookup_;
    std::string productLookupBase_;
    WebSocketServer server_;
    BonjourAdvertiser bonjourAdvertiser_;
    BLEAdvertiserService bleAdvertiser_;
    bool showsPairingCode_ = false;
    bool pairingCardShown_ = false;
    // Whether keyring failures are told yet, and the last one told.
    bool reportsKeyring_ = false;
    std::optional<std::string> keyringErrorTold_;
};

}  // namespace corvane
