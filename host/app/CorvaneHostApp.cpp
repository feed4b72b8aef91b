#include "host/app/CorvaneHostApp.h"

#include "host/app/AppLogging.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/platform/XdgLocations.h"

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
      phoneLink_({platform.clock, platform.http, platform.secrets, configState_}, std::move(phoneLink),
                 std::move(settings.testModePairingCode), terminal_),
      publicationCoordinator_(configState_, &phoneLink_.server()) {
    connect(&configService_, &ConfigService::readyChanged, this, &CorvaneHostApp::handleInitialSetup);
    phoneLink_.setPublicationCoordinator(&publicationCoordinator_);
}

CorvaneHostApp::~CorvaneHostApp() { phoneLink_.setPublicationCoordinator(nullptr); }

void CorvaneHostApp::start(const QStringList& arguments) {
    qCInfo(lcApp, "Corvane Host launched");
    phoneLink_.reportKeyringError();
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

// The deck is served from here on: the effective deck is composed and the phones are served
// on the deck's port.
void CorvaneHostApp::startPhoneLink(const Config& config) {
    configState_.installConfigured(config);
    configState_.installEffective(EffectiveConfigComposer::startupInitial(config, std::nullopt));
    phoneLink_.start(static_cast<std::uint16_t>(config.server.port));
}

}  // namespace corvane
