#include "host/app/CorvaneHostApp.h"

#include "host/app/AppLogging.h"
#include "host/app/PairingCard.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/platform/XdgLocations.h"

#include <QtCore/QCoreApplication>

namespace corvane {

namespace {

// "1 page", "2 pages".
QString counted(std::size_t count, const char* noun) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun), count == 1 ? "" : "s");
}

}  // namespace

CorvaneHostApp::CorvaneHostApp(HostPlatform platform, PhoneLinkPlatform phoneLink, HostSettings settings,
                               TerminalOutput terminal, QObject* parent)
    : QObject(parent),
      platform_(platform),
      terminal_(std::move(terminal)),
      configService_({platform.http, platform.secrets, std::move(settings.starterDeckURL)}),
      userDefaults_(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(XdgLocations::applicationFolderName),
                    QString::fromUtf8(ProductInfo::displayName.data(),
                                      static_cast<qsizetype>(ProductInfo::displayName.size()))),
      keychain_(phoneLink.keyring),
      diagnostics_(phoneLink.interfaces, phoneLink.firewall, QCoreApplication::applicationFilePath().toStdString()),
      addresses_(phoneLink.interfaces, phoneLink.computerName),
      server_(configState_,
              {
                  .clock = platform.clock,
                  .random = phoneLink.random,
                  .keychain = keychain_,
                  .userDefaults = userDefaults_,
                  .diagnostics = diagnostics_,
                  .listeners = std::move(phoneLink.listeners),
                  .pathMonitors = std::move(phoneLink.pathMonitors),
              },
              {.launchArguments = QCoreApplication::arguments(), .testModePairingCode = settings.testModePairingCode}),
      publicationCoordinator_(configState_, &server_),
      bonjourAdvertiser_(phoneLink.servicePublisher, phoneLink.computerName, addresses_),
      bleAdvertiser_(std::move(phoneLink.bluetooth), phoneLink.computerName) {
    connect(&configService_, &ConfigService::readyChanged, this, &CorvaneHostApp::handleInitialSetup);
    server_.setPublicationCoordinator(&publicationCoordinator_);
    wirePhoneLinkObservers();
}

CorvaneHostApp::~CorvaneHostApp() {
    server_.setPublicationCoordinator(nullptr);
    server_.setProducts(std::nullopt);
}

void CorvaneHostApp::start(const QStringList& arguments) {
    qCInfo(lcApp, "Corvane Host launched");
    if (const auto& error = server_.pairingCodeStorageError()) terminal_(QString::fromStdString(*error));
    configService_.start(arguments);
}

QString CorvaneHostApp::backupsDirectory() {
    return XdgLocations::applicationDataDirectory() + QStringLiteral("/ConfigBackups");
}

void CorvaneHostApp::handleInitialSetup() {
    const QString deckPath = configService_.store().documentPath();
    terminal_(QStringLiteral("Deck: %1").arg(deckPath));
    const std::optional<Config>& config = configService_.config();
    if (!config) {
        qCInfo(lcApp, "Config service is ready but no config available");
        const std::string sentence = configService_.error() ? configService_.error()->errorDescription() : std::string();
        terminal_(QStringLiteral("Deck not loaded: %1").arg(QString::fromStdString(sentence)));
        Q_EMIT initialSetupFinished();
        return;
    }
    snapshotStore_.emplace(backupsDirectory(), ConfigSnapshotStore::defaultKeep, platform_.clock);
    terminal_(QStringLiteral("Deck loaded: %1 on %2")
                  .arg(counted(config->allButtons().size(), "button"), counted(config->pages.size(), "page")));
    startPhoneLink(*config);
    Q_EMIT initialSetupFinished();
}

// ---- The phone link

// Bonjour follows the server: it advertises while the listener runs, with the record of the
// current pairing code (which the record never carries). The terminal shows the pairing card
// once the server first runs, and every failure of the listener or the keyring.
void CorvaneHostApp::wirePhoneLinkObservers() {
    connect(&server_, &WebSocketServer::runningChanged, this, [this] {
        if (server_.isRunning()) {
            bonjourAdvertiser_.startAdvertising(server_.port(), server_.pairingCode());
            if (!std::exchange(pairingCardShown_, true)) printPairingCard();
        } else {
            bonjourAdvertiser_.stopAdvertising();
        }
    });
    connect(&server_, &WebSocketServer::pairingCodeChanged, this, [this] {
        if (server_.port() > 0) bonjourAdvertiser_.updateTXTRecord(server_.port(), server_.pairingCode());
    });
    connect(&server_, &WebSocketServer::errorChanged, this, [this] {
        if (const auto& error = server_.error())
            terminal_(QStringLiteral("Phone link: %1").arg(QString::fromStdString(error->errorDescription())));
    });
    connect(&server_, &WebSocketServer::pairingCodeStorageErrorChanged, this, [this] {
        if (const auto& error = server_.pairingCodeStorageError()) terminal_(QString::fromStdString(*error));
    });
}

// The deck is served from here on: the effective deck is composed, the server gets what it
// answers with, Bluetooth LE advertising starts once, and the server listens on the deck's port.
void CorvaneHostApp::startPhoneLink(const Config& config) {
    configState_.installConfigured(config);
    configState_.installEffective(EffectiveConfigComposer::startupInitial(config, std::nullopt));
    productCache_.emplace(ProductCacheService::defaultPath, platform_.clock);
    productLookup_.emplace(platform_.secrets, platform_.http);
    server_.setProducts(WebSocketServer::Products{*productCache_, *productLookup_});
    bleAdvertiser_.startAdvertising();
    server_.start(static_cast<std::uint16_t>(config.server.port));
}

void CorvaneHostApp::printPairingCard() {
    const std::optional<std::string> code =
        showsPairingCode_ ? std::optional(server_.pairingCode()) : std::nullopt;
    terminal_(PairingCard::text(addresses_, server_.port(), code, showsPairingCode_));
}

}  // namespace corvane
