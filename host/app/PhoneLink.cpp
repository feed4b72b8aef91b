// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/model/ProductInfo.h"

#include "host/app/PhoneLink.h"

#include "host/app/PairingCard.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QCoreApplication>

#include <utility>

namespace corvane {

// Members are built in the order the header declares them, so the keychain, user defaults and
// diagnostics handed to the server by reference are finished objects by then. Moving a declaration
// in the header can break that.
PhoneLink::PhoneLink(Services services, PhoneLinkPlatform platform, std::string testModePairingCode,
                     TerminalOutput terminal, QObject* parent)
    : QObject(parent),
      services_(services),
      terminal_(std::move(terminal)),
      userDefaults_(
          QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(XdgLocations::applicationFolderName),
          QString::fromUtf8(ProductInfo::displayName.data(), static_cast<qsizetype>(ProductInfo::displayName.size()))),
      keychain_(platform.keyring),
      diagnostics_(
          platform.interfaces, platform.firewall,
          [this] {
              // Reads server_ and addresses_, which are built after diagnostics_, so it must not
              // run before the constructor is through. Each call reads the port of that moment; an
              // unknown interface becomes an empty name.
              return ApplicationFirewall::Listener{server_.port(), addresses_.getLocalInterfaceName().value_or("")};
          }),
      addresses_(platform.interfaces, platform.computerName),
      productLookupBase_(std::move(platform.productLookupBase)),
      server_(
          services.configState,
          {
              .clock = services.clock,
              .random = platform.random,
              .keychain = keychain_,
              .userDefaults = userDefaults_,
              .diagnostics = diagnostics_,
              .listeners = std::move(platform.listeners),
              .pathMonitors = std::move(platform.pathMonitors),
          },
          {.launchArguments = QCoreApplication::arguments(), .testModePairingCode = std::move(testModePairingCode)}),
      bonjourAdvertiser_(platform.servicePublisher, platform.computerName, addresses_),
      bleAdvertiser_(std::move(platform.bluetooth), platform.computerName) {
    // Connected last, once every member exists. A signal sent while the server was being built
    // reaches nobody here, so reportKeyringError reads the stored error itself.
    wireObservers();
}

PhoneLink::~PhoneLink() {
    // The coordinator belongs to someone else, and products was built from the cache and lookup
    // held here: the server lets go of both before any member is destroyed.
    server_.requestServices().publicationCoordinator = nullptr;
    server_.requestServices().products.reset();
}

void PhoneLink::setPublicationCoordinator(ConfigPublicationCoordinator* coordinator) {
    server_.requestServices().publicationCoordinator = coordinator;
}

void PhoneLink::reportKeyringError() {
    reportsKeyring_ = true;
    const auto& error = server_.pairingCodeStorageError();
    // Compares with the last error told, so the same text twice in a row prints once.
    if (error && error != keyringErrorTold_) {
        const std::optional<std::string>& cause = keychain_.lastSaveFailure();
        terminal_(
            QString::fromStdString(*error) +
            (cause ? QStringLiteral(" The keyring answered: %1").arg(QString::fromStdString(*cause)) : QString()));
    }
    // Also stored when there is no error: a failure that clears and then comes back is told again.
    keyringErrorTold_ = error;
}

void PhoneLink::start(std::uint16_t port) {
    // The cache and the lookup must exist before products is built from them, and the server
    // starts last so that its first request finds them in place.
    productCache_.emplace(ProductCacheService::defaultPath, services_.clock);
    productLookup_.emplace(services_.secrets, services_.http, productLookupBase_);
    server_.requestServices().products.emplace(*productCache_, *productLookup_);
    bleAdvertiser_.startAdvertising();
    server_.start(port);
}

// The terminal shows the pairing card once the server first runs, and every failure of the
// listener or the keyring.
void PhoneLink::wireObservers() {
    connect(&server_, &WebSocketServer::runningChanged, this, [this] {
        if (server_.isRunning()) {
            bonjourAdvertiser_.startAdvertising(server_.port(), server_.pairingCode());
            // exchange returns the old flag, so only the first run prints the card; a later
            // restart just advertises again.
            if (!std::exchange(pairingCardShown_, true)) printPairingCard();
        } else {
            bonjourAdvertiser_.stopAdvertising();
        }
    });
    connect(&server_, &WebSocketServer::pairingCodeChanged, this, [this] {
        // Without a port there is no record to refresh; runningChanged advertises with the code
        // current at that time.
        if (server_.port() > 0) bonjourAdvertiser_.updateTXTRecord(server_.port(), server_.pairingCode());
    });
    connect(&server_, &WebSocketServer::errorChanged, this, [this] {
        if (const auto& error = server_.error())
            terminal_(QStringLiteral("Phone link: %1").arg(QString::fromStdString(error->errorDescription())));
    });
    connect(&server_, &WebSocketServer::pairingCodeStorageErrorChanged, this, [this] {
        // Silent until reportKeyringError has been called once from outside, which sets the flag.
        if (reportsKeyring_) reportKeyringError();
    });
}

void PhoneLink::printPairingCard() {
    const std::optional<std::string> code = showsPairingCode_ ? std::optional(server_.pairingCode()) : std::nullopt;
    terminal_(PairingCard::text(addresses_, server_.port(), code, showsPairingCode_));
}

}  // namespace corvane
