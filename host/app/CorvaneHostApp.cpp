#include "host/app/CorvaneHostApp.h"

#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"
#include "core/model/ProductInfo.h"
#include "host/app/AppLogging.h"
#include "host/app/DeckRequestCallbacks.h"
#include "host/app/RunningHostLock.h"
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/FileWatcher.h"
#include "host/discovery/DiscoveryProviders.h"
#include "host/editor/ConfigMutationService.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// "1 page", "2 pages".
QString counted(std::size_t count, const char* noun) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun), count == 1 ? "" : "s");
}

QString deckSummary(const Config& config, std::size_t shownButtons) {
    return QStringLiteral("%1 on %2").arg(counted(shownButtons, "button"), counted(config.pages.size(), "page"));
}

QString deckSummary(const Config& config) { return deckSummary(config, config.shownButtonCount()); }

// What of a served deck its file decides: discovery's groups and the desktop's live lists
// change on their own, and a change of them alone is no reload of the deck.
// `injected` are the deck's injected groups: only the pages that show them are read.
Config deckAsWritten(Config deck, const DiscoveredGroups& injected) {
    std::set<std::string> discovered;
    for (const auto& [page, entries] : injected) {
        for (const ButtonItem& entry : entries) {
            if (const ButtonGroup* group = entry.group()) discovered.insert(group->id);
        }
    }
    if (!discovered.empty()) {
        std::vector<std::size_t> showing;
        for (std::size_t place = 0; place < deck.pages.size(); ++place) {
            if (injected.contains(std::as_const(deck.pages)[place].id)) showing.push_back(place);
        }
        DiscoveryGroupInjection::replace(discovered, {}, deck, showing);
    }
    deck.dockApps.reset();
    deck.browserTabs.reset();
    deck.browserTabCounts.reset();
    deck.vscodeWindows.reset();
    deck.macSpaces.reset();
    return deck;
}

// A press as the phone hears of it: success, or the failure's code and sentence.
QCoro::Task<std::expected<void, ResultDetail>> runPress(TextInjectionService& service, std::string buttonId,
                                                        std::optional<PromptReplacement::Replacements> replacements) {
    const ActionOutcome outcome = co_await service.execute(std::move(buttonId), std::move(replacements));
    if (!outcome) co_return std::unexpected(outcome.error().resultDetail());
    co_return std::expected<void, ResultDetail>{};
}

}  // namespace

CorvaneHostApp::CorvaneHostApp(HostPlatform platform, PhoneLinkPlatform phoneLink, HostSettings settings,
                               TerminalOutput terminal, QObject* parent)
    : QObject(parent),
      platform_(platform),
      terminal_(std::move(terminal)),
      discoveryService_(
          makeDiscoveryProviders({.clock = platform.clock, .locale = platform.locale, .secrets = platform.secrets})),
      configService_(configState_, {.http = platform.http,
                                    .secrets = platform.secrets,
                                    .starterEndpoint = std::move(settings.starterDeckURL),
                                    .clock = platform.clock,
                                    .fileEvents = platform.fileEvents,
                                    .applicationIcons = platform.applicationIcons,
                                    .opener = platform.opener,
                                    .dates = platform.dates}),
      discoveryCoordinator_(discoveryService_, platform.clock),
      phoneLink_({platform.clock, platform.http, platform.secrets, configState_}, std::move(phoneLink),
                 std::move(settings.testModePairingCode), terminal_),
      publication_(configState_, &phoneLink_.server()),
      actions_({.config = configState_,
                .clock = platform.clock,
                .http = platform.http,
                .secrets = platform.secrets,
                .windows = platform.windows,
                .screens = platform.screens,
                .opener = platform.opener,
                .devTools = settings.devTools,
                .favicons = settings.favicons,
                .press = platform.press}),
      dockService_(platform.desktopApplications, platform.desktopIcons, platform.windows),
      firefox_(platform.windows),
      chromium_(platform.http, platform.clock, settings.devTools),
      browserTabService_(firefox_, chromium_, platform.http, platform.clock, std::move(settings.favicons)),
      vscodeService_(platform.windows, platform.clock),
      spacesService_(platform.windows, platform.screens, platform.clock),
      contextMonitor_({.windows = platform.windows,
                       .applications = platform.windowApplications,
                       .screens = platform.screens,
                       .wifiNetwork = platform.wifiNetwork,
                       .audioOutput = platform.audioOutput,
                       .interfaces = platform.interfaces}),
      chromeSectionDataLoader_(configState_, dockService_, browserTabService_, vscodeService_, spacesService_,
                               publication_),
      deckWiring_({.state = configState_,
                   .configService = configService_,
                   .publication = publication_,
                   .loader = chromeSectionDataLoader_,
                   .dock = dockService_,
                   .spaces = spacesService_,
                   .serverPort = [this] { return std::int64_t{phoneLink_.server().port()}; }}) {
    configService_.setDiscoveryService(&discoveryRunner_);
    connect(&configService_, &ConfigService::readyChanged, this, &CorvaneHostApp::handleInitialSetup);
    phoneLink_.setPublicationCoordinator(&publication_);
    configService_.setMutationServiceFactory(
        [this](DeckFile& store, HostConfigState& state, ConfigReloading& reloader) {
            auto made = std::make_unique<ConfigMutationService>(store, state, reloader,
                                                                configService_.configLoadValidator(), platform_.clock);
            mutationService_ = made.get();
            return made;
        });
}

CorvaneHostApp::~CorvaneHostApp() {
    PhoneRequestServices& services = phoneLink_.server().requestServices();
    services.onExecute = nullptr;
    services.onUpdateButton = nullptr;
    services.onUpdateGroup = nullptr;
    services.onLoadTestConfig = nullptr;
    services.mutationService = nullptr;
    services.transcriptions = nullptr;
    services.discoveryService = nullptr;
    services.editRequestAdapter = nullptr;
    services.barcodeButtons = nullptr;
    phoneLink_.setPublicationCoordinator(nullptr);
}

void CorvaneHostApp::start(const QStringList& arguments) {
    qCInfo(lcApp, "Corvane Host launched");
    holdIndexing();
    configService_.start(arguments);
}

QString CorvaneHostApp::backupsDirectory() {
    return XdgLocations::applicationDataDirectory() + QStringLiteral("/ConfigBackups");
}

void CorvaneHostApp::handleInitialSetup() {
    const QString deckPath = configService_.documentPath();
    terminal_(QStringLiteral("Deck: %1").arg(deckPath));
    // A mistyped --config path is served too, as the starter deck: the user hears of it.
    if (const auto& made = configService_.starterMade()) {
        terminal_(QStringLiteral("No deck file was there: a starter deck was created%1.")
                      .arg(made->folder ? QStringLiteral(", and the folder %1").arg(*made->folder) : QString()));
    }
    const std::optional<Config>& config = configService_.config();
    if (!config) {
        qCCritical(lcApp, "Config service is ready but no config available");
        const std::string sentence =
            configService_.error() ? configService_.error()->errorDescription() : std::string();
        terminal_(QStringLiteral("Deck not loaded: %1").arg(QString::fromStdString(sentence)));
        toldOnTerminal_ << QString::fromStdString(sentence) << QStringLiteral("no config available");
        // The file is not watched after a failed start: a fix is picked up on request.
        terminal_(trayShown_ ? QStringLiteral(
                                   "Fix the file, then choose \"Reload Config\" in the tray menu, or start the host "
                                   "again.")
                             : QStringLiteral("Fix the file, then start the host again."));
        releaseIndexing();
        awaitFirstDeck();
        Q_EMIT initialSetupFinished();
        reportStartup();
        return;
    }
    // Counting walks every page of a large deck: once.
    const std::size_t shownButtons = config->shownButtonCount();
    terminal_(QStringLiteral("Deck loaded: %1").arg(deckSummary(*config, shownButtons)));
    deckAsWritten_ = deckAsWritten(*config, DiscoveryGroupInjection::injectedGroups(*config));
    deckFileChangedLast_ = false;
    qCInfo(lcApp, "Initial setup with %ld buttons", static_cast<long>(shownButtons));
    // The first effective deck, the live sections and the configuration-change handler.
    deckWiring_.start();
    installServerCallbacks();
    installDesktopCallbacks();
    contextMonitor_.startMonitoring();
    startDiscovery();
    phoneLink_.server().requestServices().transcriptions = &configService_;
    snapshotStore_.emplace(backupsDirectory(), ConfigSnapshotStore::defaultKeep, platform_.clock);
    startDeckEditor();
    connect(&configState_, &HostConfigState::configuredChanged, this, &CorvaneHostApp::noteConfiguredDeck);
    connect(&deckWiring_, &EffectiveDeckWiring::deckPublished, this, &CorvaneHostApp::reportPublishedDeck);
    connect(&configService_, &ConfigService::errorChanged, this, &CorvaneHostApp::reportError);
    if (const FileWatcher* watcher = configService_.fileWatcher(); watcher && watcher->isRunning()) {
        terminal_(QStringLiteral("Watching for changes: %1").arg(watcher->pathsToWatch().join(QStringLiteral(", "))));
    }
    const auto port = static_cast<std::uint16_t>(config->server.port);
    connect(&phoneLink_.server(), &WebSocketServer::runningChanged, this, &CorvaneHostApp::noteListener);
    connect(&phoneLink_.server(), &WebSocketServer::errorChanged, this, &CorvaneHostApp::noteListener);
    connect(&phoneLink_.server(), &WebSocketServer::errorChanged, this, &CorvaneHostApp::listenerGaveUp);
    reportServerStart(port);
    phoneLink_.start(port);
    Q_EMIT initialSetupFinished();
}

// Built once phones can connect.
void CorvaneHostApp::holdIndexing() { configState_.holdIndexing(); }

void CorvaneHostApp::releaseIndexing() { configState_.releaseIndexing(); }

// Said once the listener has its port, not when it was asked for it: a port that is taken
// fails instead, and the server reports that itself. Either way the start has ended, and the
// deck editor's index follows.
void CorvaneHostApp::reportServerStart(std::uint16_t port) {
    const WebSocketServer& server = phoneLink_.server();
    serverFailure_ = connect(&server, &WebSocketServer::errorChanged, this, [this] {
        disconnect(serverFailure_);
        releaseIndexing();
        if (!listenerGaveUp()) reportStartup();
    });
    serverStart_ = connect(&server, &WebSocketServer::runningChanged, this, [this, &server, port] {
        if (!server.isRunning()) return;
        disconnect(serverStart_);
        disconnect(serverFailure_);
        qCInfo(lcApp, "WebSocket server started on port %hu", port);
        releaseIndexing();
        reportStartup();
    });
}

// A listener that failed so that only a new start brings it back stays down where no tray
// offers the health check's restart: the host would serve nothing while it seemed to run.
bool CorvaneHostApp::listenerGaveUp() {
    if (cannotServeTold_) return true;
    const WebSocketServer& server = phoneLink_.server();
    const std::optional<ServerError>& error = server.error();
    if (trayShown_ || server.isRunning() || !error || !error->waitsForRestart()) return false;
    cannotServeTold_ = true;
    Q_EMIT cannotServe();
    return true;
}

// Other hosts read the port this one listens on; a port another of them holds is told as such.
void CorvaneHostApp::noteListener() {
    if (!runningHostLock_) return;
    const WebSocketServer& server = phoneLink_.server();
    if (server.isRunning()) {
        runningHostLock_->recordPort(server.port());
        return;
    }
    if (!server.error() || !std::holds_alternative<ServerError::PortInUse>(server.error()->value)) return;
    if (const auto holder = runningHostLock_->holderOfPort(server.port())) {
        const QString details = RunningHostLock::details(*holder, XdgLocations::homeDirectory());
        terminal_(QStringLiteral("%1 is already running on port %2%3.")
                      .arg(QString::fromUtf8(ProductInfo::displayName.data(),
                                             static_cast<qsizetype>(ProductInfo::displayName.size())))
                      .arg(server.port())
                      .arg(details.isEmpty() ? QString() : QStringLiteral(" (") + details + ')'));
    }
}

// The phone link told the terminal first (its card or its failure): its observers were
// connected before these. Bonjour answers from its own thread a moment after the listener
// runs: the start waits for that answer, within a bound, so that a session without an mDNS
// responder is told with the rest of what it lacks.
void CorvaneHostApp::reportStartup() {
    if (std::exchange(startupReported_, true)) return;
    const BonjourAdvertiser& bonjour = phoneLink_.bonjourAdvertiser();
    const auto answered = [&bonjour] { return bonjour.isAdvertising() || bonjour.lastError().has_value(); };
    if (!phoneLink_.server().isRunning() || answered()) {
        finishStartupReport();
        return;
    }
    bonjourAnswer_ = connect(&bonjour, &BonjourAdvertiser::stateChanged, this, [this, answered] {
        if (answered()) finishStartupReport();
    });
    QTimer::singleShot(bonjourAnswerBound, this, &CorvaneHostApp::finishStartupReport);
}

// From the event loop: what the start has queued (the delegate's check of the keyboard) has
// been told by then.
void CorvaneHostApp::finishStartupReport() {
    if (std::exchange(startupTold_, true)) return;
    disconnect(bonjourAnswer_);
    QMetaObject::invokeMethod(
        this,
        [this] {
            phoneLink_.reportKeyringError();
            Q_EMIT startupReported();
        },
        Qt::QueuedConnection);
}

// A host started without a loadable deck serves nothing; the first deck that loads later (a
// reload after the user fixed the file) runs the setup then, once, after its load has ended.
void CorvaneHostApp::awaitFirstDeck() {
    // Until then each new error of the deck is told, once: the services only log it.
    firstDeckErrors_ = connect(&configService_, &ConfigService::errorChanged, this, [this] {
        if (const std::optional<ConfigError>& error = configService_.error()) {
            terminal_(QStringLiteral("Deck not loaded: %1").arg(QString::fromStdString(error->errorDescription())));
        }
    });
    firstDeckArrival_ = connect(&configState_, &HostConfigState::configuredChanged, this, [this] {
        if (!configState_.configured()) return;
        disconnect(firstDeckArrival_);
        disconnect(firstDeckErrors_);
        QMetaObject::invokeMethod(this, &CorvaneHostApp::handleInitialSetup, Qt::QueuedConnection);
    });
}

void CorvaneHostApp::installServerCallbacks() {
    WebSocketServer& server = phoneLink_.server();
    server.requestServices().onExecute = [this](std::string buttonId,
                                                std::optional<PromptReplacement::Replacements> replacements) {
        return runPress(actions_.textInjection(), std::move(buttonId), std::move(replacements));
    };
    DeckRequestCallbacks::install(server, configService_);
}

// The desktop's Dock, Spaces and context.
void CorvaneHostApp::installDesktopCallbacks() {
    dockService_.onDockAppsChanged = [this](const std::vector<DockApp>& apps) { deckWiring_.dockAppsChanged(apps); };
    spacesService_.onSpaceChanged = [this](const std::vector<MacSpace>& spaces) { deckWiring_.spacesChanged(spaces); };
    contextMonitor_.getActiveSpaceNumber = [this] { return std::optional(spacesService_.getCurrentSpaceNumber()); };
    contextMonitor_.onContextChanged = [this](const MacContext& context) {
        actions_.textInjection().setCurrentContext(context);
        WebSocketServer& server = phoneLink_.server();
        if (server.isRunning()) server.broadcastContextUpdate(context);
    };
}

// The push providers' changes reach the deck; a new discovery block subscribes its providers.
void CorvaneHostApp::startDiscovery() {
    discoveryCoordinator_.initialize(configService_.discoveryGroupsSnapshot());
    discoveryCoordinator_.onDiscoveryChanged = [this](DiscoveredGroups groups) {
        configService_.applyDiscoveryUpdate(std::move(groups));
    };
    if (const std::optional<DiscoveryConfig>& config = configService_.cachedDiscoveryConfig())
        discoveryCoordinator_.subscribe(discoveryService_.pushProviders(*config));
    configService_.onDiscoveryConfigChanged = [this](const DiscoveryConfig& config) {
        discoveryCoordinator_.initialize(configService_.discoveryGroupsSnapshot());
        discoveryCoordinator_.subscribe(discoveryService_.pushProviders(config));
    };
    phoneLink_.server().requestServices().discoveryService = &discoveryRequests_;
}

void CorvaneHostApp::startDeckEditor() {
    configService_.mutationService();
    if (!mutationService_) return;
    buttonUpdateChecks_.emplace(*mutationService_);
    phoneLink_.server().requestServices().mutationService = &*buttonUpdateChecks_;
    mutationService_->configure(
        {publication_,
         *snapshotStore_,
         {std::make_shared<ChromeRowProvisioner>(), std::make_shared<ChromeRowSettingsEdit>()}});
    // A host that only renders the deck takes no edits.
    const auto profiles = phoneLink_.server().advertisedCapabilityProfiles();
    const bool editingAllowed = std::ranges::find(profiles, "ui_render_only") == profiles.end();
    editRequests_.emplace(*mutationService_, editResults_, editPickerData_, editingAllowed);
    serverEditRequests_.emplace(*editRequests_);
    phoneLink_.server().requestServices().editRequestAdapter = &*serverEditRequests_;
    phoneLink_.server().requestServices().barcodeButtons = &configService_;
}

// A publication follows the change of the configured deck it publishes. Changes that publish
// nothing of their own (a phone's edit or quick update, which phones get otherwise) are noted
// here too, so that a later publication of discovery's groups does not count them.
void CorvaneHostApp::noteConfiguredDeck() {
    if (!configState_.configured()) return;
    Config written = deckAsWritten(*configState_.configured(), configState_.configuredInjectedGroups());
    deckFileChangedLast_ = deckAsWritten_ != written;
    deckAsWritten_ = std::move(written);
}

// One line per reload that changed the deck the phones are served: a publication that only
// carries discovery's groups or the live lists says nothing.
void CorvaneHostApp::reportPublishedDeck(const Config& published) {
    const bool changed = std::exchange(deckFileChangedLast_, false);
    if (!changed) return;
    deckLoadsAgainPending_ = false;
    terminal_(QStringLiteral("Deck reloaded: %1").arg(deckSummary(published)));
    reportPortChange();
}

// The phone link keeps the port it was started on while the host runs.
void CorvaneHostApp::reportPortChange() {
    const std::uint16_t running = phoneLink_.server().port();
    const std::int64_t wanted = deckAsWritten_ ? deckAsWritten_->server.port : 0;
    if (running == 0 || wanted == running) {
        portChangeTold_ = 0;
        return;
    }
    if (std::exchange(portChangeTold_, wanted) == wanted) return;
    terminal_(QStringLiteral("The deck asks for port %1: start the host again to listen there. Until then the phone "
                             "link stays on port %2.")
                  .arg(wanted)
                  .arg(running));
}

void CorvaneHostApp::reportError() {
    if (const std::optional<ConfigError>& error = configService_.error()) {
        deckLoadsAgainPending_ = false;
        terminal_(QStringLiteral("Deck not reloaded, the previous one stays in use: %1")
                      .arg(QString::fromStdString(error->errorDescription())));
        return;
    }
    // A fix that brings another deck publishes it right after, and that line tells it; a fix
    // that restores the text in use publishes nothing, so it is told here.
    deckLoadsAgainPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!deckLoadsAgainPending_) return;
            deckLoadsAgainPending_ = false;
            terminal_(QStringLiteral("Deck loads again"));
        },
        Qt::QueuedConnection);
}

}  // namespace corvane
