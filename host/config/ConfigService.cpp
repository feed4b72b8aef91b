#include "host/config/ConfigService.h"

#include "core/services/ConfigDiffEngine.h"
#include "core/services/ConfigValidator.h"
#include "host/config/ConfigLoadMessages.h"
#include "host/config/ConfigLogging.h"
#include "host/config/DiscoveryRunning.h"
#include "host/config/FileWatcher.h"
#include "host/config/HostConfigState.h"
#include "host/config/LaunchButtonIcons.h"
#include "host/config/ShownButtons.h"
#include "host/platform/desktop/DesktopOpener.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace corvane {

namespace {

// The live lists a load carries over from the deck it replaces; tab counts are not among them.
struct LiveLists {
    std::optional<std::vector<DockApp>> dockApps;
    std::optional<std::vector<BrowserTab>> browserTabs;
    std::optional<std::vector<VSCodeWindow>> vscodeWindows;
    std::optional<std::vector<MacSpace>> macSpaces;

    static LiveLists of(const std::optional<Config>& config) {
        if (!config) return {};
        return {config->dockApps, config->browserTabs, config->vscodeWindows, config->macSpaces};
    }

    void putInto(Config& config) && {
        config.dockApps = std::move(dockApps);
        config.browserTabs = std::move(browserTabs);
        config.vscodeWindows = std::move(vscodeWindows);
        config.macSpaces = std::move(macSpaces);
    }
};

// The number of Config::allButtons().
long shownButtonCount(const std::optional<Config>& config) {
    long count = 0;
    if (!config) return count;
    for (const ConfigPage& page : config->pages) {
        ShownButtons::any(page, [&](const ButtonConfig&) {
            ++count;
            return false;
        });
    }
    return count;
}

// The deck's "discovery" block; absent when it has none or it does not decode.
std::optional<DiscoveryConfig> decodeDiscoveryConfig(const yaml::Node& deckRoot) {
    auto decoded = DiscoveryConfig::decodeFromDeck(deckRoot);
    if (!decoded) {
        qCDebug(lcConfigService, "No discovery config found (or parse error): %s", decoded.error().describe().c_str());
        return std::nullopt;
    }
    return *decoded;
}

// The failure's own sentence, as the log lines give it.
std::string failureText(const ConfigService::Failure& failure) {
    if (const auto* error = std::get_if<ConfigError>(&failure)) return error->errorDescription();
    return std::get<FileError>(failure).describe();
}

long changeCount(const ConfigDiff& diff) { return diff.changes ? static_cast<long>(diff.changes->size()) : 0; }

// The pages whose discovered entries differ between the two, with their entries in `after`; a
// page `after` no longer has is given no entries.
DiscoveredGroups changedDiscoveryPages(const DiscoveredGroups& before, const DiscoveredGroups& after) {
    DiscoveredGroups changed;
    for (const auto& [pageId, entries] : after) {
        const auto previous = before.find(pageId);
        if (previous == before.end() || previous->second != entries) changed.emplace(pageId, entries);
    }
    for (const auto& [pageId, entries] : before) {
        if (!after.contains(pageId)) changed.emplace(pageId, DiscoveredEntries{});
    }
    return changed;
}

}  // namespace

ConfigService::ConfigService(HostConfigState& state, Collaborators collaborators, std::optional<QString> configPath,
                             std::optional<QString> homeDirectory, QObject* parent)
    : QObject(parent),
      state_(state),
      clock_(collaborators.clock),
      fileEvents_(std::move(collaborators.fileEvents)),
      applicationIcons_(collaborators.applicationIcons),
      opener_(collaborators.opener),
      store_(std::move(configPath), std::move(homeDirectory)),
      configLoadValidator_(collaborators.secrets),
      starterDeck_(store_, configLoadValidator_, collaborators.http, std::move(collaborators.starterEndpoint)),
      transcriptions_(
          state, TranscriptionFiles(store_.configDirectory(), collaborators.clock, std::move(collaborators.dates))),
      groceries_(state, [this] { return mutationService(); }) {
    connect(&state_, &HostConfigState::configuredChanged, this, &ConfigService::configChanged);
}

ConfigService::~ConfigService() = default;

const std::optional<Config>& ConfigService::config() const { return state_.configured(); }

void ConfigService::start(QStringList launchArguments) { setupConfig(std::move(launchArguments)); }

// ---- Setup ---------------------------------------------------------------------------------

QCoro::Task<> ConfigService::setupConfig(QStringList launchArguments) {
    if (const std::optional<QString> path = store_.applyLaunchOverride(launchArguments)) {
        qCInfo(lcConfigService, "Using config from launch argument: %s", qUtf8Printable(*path));
    }
    QPointer<ConfigService> self(this);
    auto prepared = prepareConfigDirectory();
    if (prepared) {
        auto starter = co_await starterDeck_.ensureConfigFile();
        if (!self) co_return;
        if (!starter) prepared = std::unexpected(Failure(starter.error()));
    }
    if (prepared) prepared = loadConfig({});
    if (prepared) startFileWatcher();
    if (!prepared) reportSetupFailure(prepared.error());
    ready_ = true;
    Q_EMIT readyChanged();
}

std::expected<void, ConfigService::Failure> ConfigService::prepareConfigDirectory() {
    auto created = store_.ensureConfigDirectory();
    if (!created) return std::unexpected(Failure(created.error()));
    if (*created) qCInfo(lcConfigService, "Created config directory: %s", qUtf8Printable(store_.configDirectory()));
    return {};
}

void ConfigService::reportSetupFailure(const Failure& failure) {
    const char* format =
        std::holds_alternative<ConfigError>(failure) ? "Config setup failed: %s" : "Unexpected config error: %s";
    qCCritical(lcConfigService, format, failureText(failure).c_str());
    setError(asConfigError(failure));
}

// ---- Loading -------------------------------------------------------------------------------

std::expected<void, ConfigService::Failure> ConfigService::loadConfig(LoadOptions options,
                                                                      std::optional<FileSystem::ReadFile> read) {
    if (!store_.documentExists()) return std::unexpected(Failure(ConfigError::fileNotFound()));
    // A reload of the text the host wrote or loaded last needs no read: the kept deck file
    // holds it, decoded.
    if (options.suppressBroadcast && options.skipDiscovery && keptIsCurrent(read) && installKept()) return {};
    if (!read) {
        auto fresh = store_.readWithStatus();
        if (!fresh) return std::unexpected(Failure(fresh.error()));
        read = std::move(*fresh);
    }
    auto decoded = configLoadValidator_.decodeDocument(read->text);
    if (!decoded) return std::unexpected(Failure(decoded.error()));
    return install(std::make_shared<const std::string>(std::move(read->text)), read->status, std::move(*decoded),
                   options);
}

std::expected<void, ConfigService::Failure> ConfigService::install(std::shared_ptr<const std::string> text,
                                                                   const FileSystem::FileStatus& status,
                                                                   DecodedConfigDocument decoded, LoadOptions options) {
    LiveLists liveLists = LiveLists::of(state_.configured());
    Config working = decoded.config;
    std::optional<DiscoveryConfig> discovery = decodeDiscoveryConfig(decoded.root());
    injectDiscoveredContent(working, discovery, options.skipDiscovery);
    if (auto valid = configLoadValidator_.validate(working); !valid) return std::unexpected(Failure(valid.error()));

    store_.recordLoaded(text);
    logInvalidIcons(working);
    working = populateAppIcons(std::move(working));
    std::move(liveLists).putInto(working);
    fileDeck_ = decoded.config;
    loadedDiscoveryBlock_ = discovery;
    kept_.reset();
    keepLater(std::move(text), status, std::move(decoded.document), std::move(decoded.config));
    state_.installConfigured(std::move(working));
    setError(std::nullopt);
    qCInfo(lcConfigService, "Loaded config with %ld buttons", shownButtonCount(config()));

    if (options.suppressBroadcast) {
        qCDebug(lcConfigService, "loadConfig: Suppressing onConfigChanged callback");
    } else {
        qCDebug(lcConfigService, "loadConfig: Triggering onConfigChanged callback");
        if (onConfigChanged) onConfigChanged(*config(), std::nullopt);
    }
    if (options.skipDiscovery) return {};
    if (discovery && discovery_) {
        // The providers run off the main thread; their groups follow as an update.
        runDiscovery(*discovery);
    } else if (cachedDiscoveryConfig_ && onDiscoveryConfigChanged) {
        onDiscoveryConfigChanged(*cachedDiscoveryConfig_);
    }
    return {};
}

QCoro::Task<> ConfigService::runDiscovery(DiscoveryConfig discovery) {
    const std::uint64_t run = ++discoveryRuns_;
    QPointer<ConfigService> self(this);
    auto running = discovery_->runDiscovery(discovery);
    std::optional<DiscoveredGroups> groups = co_await std::move(running);
    // A later full load runs discovery again, and only its groups count.
    if (!self || !groups || run != discoveryRuns_) co_return;
    if (!applyDiscoveredGroups(std::move(*groups), ChangeOrigin::discoveryRun)) co_return;
    if (onDiscoveryConfigChanged) onDiscoveryConfigChanged(discovery);
}

std::expected<void, ConfigError> ConfigService::installVerified(std::shared_ptr<const std::string> text,
                                                                FileSystem::FileStatus status,
                                                                DecodedConfigDocument document) {
    if (!store_.documentExists()) return std::unexpected(ConfigError::fileNotFound());
    auto installed =
        install(std::move(text), status, std::move(document), {.suppressBroadcast = true, .skipDiscovery = true});
    if (!installed) return std::unexpected(asConfigError(installed.error()));
    return {};
}

bool ConfigService::keptIsCurrent(std::optional<FileSystem::ReadFile>& read) {
    if (!kept_) return false;
    if (!read) {
        if (const auto status = store_.status(); status && status->unchangedSince(kept_->status)) return true;
        auto fresh = store_.readWithStatus();
        if (!fresh) return false;
        read = std::move(*fresh);
    }
    if (read->text != kept_->deck.text()) return false;
    kept_->status = read->status;
    return true;
}

bool ConfigService::installKept() {
    const bool readsHistories = loadedDiscoveryBlock_ && TranscriptionHistories::readsHistories(*loadedDiscoveryBlock_);
    if (!fileDeck_ || !config() || readsHistories) return false;

    // The configured deck holds one page for each page of the deck it was made from, in order:
    // a page the file still holds is configured already.
    const Config& file = kept_->deck.deck();
    const ConfigPages& before = fileDeck_->pages;
    const ConfigPages& configuredPages = config()->pages;
    std::unordered_map<const ConfigPage*, std::size_t> configuredAt;
    for (std::size_t index = 0; index < before.size(); ++index) configuredAt.emplace(&before[index], index);

    Config working = file;
    working.pages = {};
    working.pages.reserve(file.pages.size());
    for (const ConfigPage& page : file.pages) {
        if (const auto found = configuredAt.find(&page); found != configuredAt.end()) {
            working.pages.insertShared(working.pages.end(), configuredPages, found->second);
        } else {
            working.pages.push_back(configuredPage(page));
        }
    }
    if (loadedDiscoveryBlock_) transcriptions_.remember(working);
    LiveLists::of(config()).putInto(working);

    store_.recordLoaded(kept_->deck.sharedText());
    fileDeck_ = file;
    state_.installConfigured(std::move(working));
    setError(std::nullopt);
    qCInfo(lcConfigService, "Loaded config with %ld buttons", shownButtonCount(config()));
    qCDebug(lcConfigService, "loadConfig: Suppressing onConfigChanged callback");
    return true;
}

ConfigPage ConfigService::configuredPage(const ConfigPage& filePage) const {
    Config single;
    single.pages.push_back(filePage);
    DiscoveryGroupInjection::inject(cachedDiscoveryGroups_, single);
    if (!loadedDiscoveryBlock_) transcriptions_.restore(single);
    logInvalidIcons(single);
    single = populateAppIcons(std::move(single));
    return std::move(single.pages[0]);
}

void ConfigService::keepLater(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                              yaml::DocumentPtr document, Config deck) {
    // Indexing takes a while on a large deck: a worker does it with the text, the node tree
    // and the deck, which nothing changes, and hands the kept deck back to this thread.
    const int load = ++loads_;
    auto* watcher = new QFutureWatcher<std::optional<KeptDeck>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, load, status] {
        watcher->deleteLater();
        std::optional<KeptDeck> kept = watcher->future().takeResult();
        // A later load keeps its own.
        if (load == loads_ && kept) kept_.emplace(KeptDeckFile{std::move(*kept), status});
    });
    watcher->setFuture(QtConcurrent::run([text = std::move(text), document = std::move(document),
                                          deck = std::move(deck)]() mutable -> std::optional<KeptDeck> {
        auto kept = KeptDeck::make(std::move(text), document->root(), std::move(deck));
        if (!kept) return std::nullopt;
        return std::move(*kept);
    }));
}

void ConfigService::injectDiscoveredContent(Config& config, const std::optional<DiscoveryConfig>& discovery,
                                            bool skipDiscovery) {
    if (skipDiscovery) {
        DiscoveryGroupInjection::inject(cachedDiscoveryGroups_, config);
    } else if (discovery) {
        // Until this block's discovery has run, the deck shows what the same block found last.
        if (!discovery_ || discovery != cachedDiscoveryConfig_) cachedDiscoveryGroups_.clear();
        cachedDiscoveryConfig_ = *discovery;
        DiscoveryGroupInjection::inject(cachedDiscoveryGroups_, config);
    } else {
        return;
    }
    if (discovery) {
        transcriptions_.attach(*discovery, config);
        transcriptions_.remember(config);
    } else {
        transcriptions_.restore(config);
    }
}

void ConfigService::logInvalidIcons(const Config& config) const {
    for (const ConfigPage& page : config.pages) {
        ShownButtons::any(page, [](const ButtonConfig& button) {
            if (!button.isValidIcon()) {
                qCCritical(lcConfigService, "Button '%s' has invalid SF Symbol icon '%s'. Falling back to %s.",
                           button.id.c_str(), button.icon.c_str(), std::string(ButtonConfig::fallbackIcon).c_str());
            }
            return false;
        });
    }
}

std::expected<void, ConfigError> ConfigService::reloadSuppressingBroadcast() {
    auto loaded = loadConfig({.suppressBroadcast = true, .skipDiscovery = true});
    if (!loaded) return std::unexpected(asConfigError(loaded.error()));
    return {};
}

void ConfigService::reloadConfig() {
    qCInfo(lcConfigService, "Reloading config");
    auto loaded = loadConfig({});
    if (loaded) return;
    const char* format = std::holds_alternative<ConfigError>(loaded.error()) ? "Config reload failed: %s"
                                                                             : "Unexpected config reload error: %s";
    qCCritical(lcConfigService, format, failureText(loaded.error()).c_str());
    setError(asConfigError(loaded.error()));
}

void ConfigService::refreshDiscovery() {
    qCInfo(lcConfigService, "Refreshing AI tool discovery");
    reloadConfig();
}

std::expected<void, ConfigError> ConfigService::switchConfig(const QString& path) {
    if (!ConfigDocumentStore::documentExists(path)) return std::unexpected(ConfigError::fileNotFound());
    // What a failed switch puts back, so later edits and file events act on the served deck's file.
    const QString previousDocument = store_.documentPath();
    const std::shared_ptr<const std::string> previousBaseline = store_.baseline();
    auto previousGroups = cachedDiscoveryGroups_;
    auto previousDiscoveryConfig = cachedDiscoveryConfig_;
    auto previousTranscriptionPages = transcriptions_.remembered();

    store_.switchDocument(path);
    if (auto loaded = loadConfig({}); !loaded) {
        store_.switchDocument(previousDocument);
        if (previousBaseline) store_.recordLoaded(previousBaseline);
        cachedDiscoveryGroups_ = std::move(previousGroups);
        cachedDiscoveryConfig_ = std::move(previousDiscoveryConfig);
        transcriptions_.setRemembered(std::move(previousTranscriptionPages));
        return std::unexpected(asConfigError(loaded.error()));
    }
    startFileWatcher();
    qCInfo(lcConfigService, "Switched config to: %s", qUtf8Printable(store_.documentPath()));
    return {};
}

QCoro::Task<void> ConfigService::openConfigInEditor() {
    const std::string path = store_.documentPath().toStdString();
    const DesktopOpener::Opened opened = co_await opener_.openPath(path);
    if (!opened) qCWarning(lcConfigService, "Could not open %s: %s", path.c_str(), opened.error().c_str());
}

// ---- Watching ------------------------------------------------------------------------------

void ConfigService::startFileWatcher() {
    fileWatcher_.reset();
    fileWatcher_ = std::make_unique<FileWatcher>(
        store_.watchDirectories(), [this] { handleConfigFileChange(); }, fileEvents_(), clock_);
    fileWatcher_->start();
    qCInfo(lcConfigService, "Started file watcher for config auto-reload");
}

void ConfigService::handleConfigFileChange() {
    qCDebug(lcConfigService, "handleConfigFileChange: File watcher triggered");
    // While an error shows, every change attempts a reload, whatever the file holds. The text
    // read here is the one a reload decodes: an outside save is read once.
    std::optional<FileSystem::ReadFile> read;
    if (!error_) {
        // The host's own writes leave the file as the kept deck file knows it, which is the
        // baseline: no need to read it.
        const auto status = store_.status();
        if (kept_ && status && status->unchangedSince(kept_->status) && kept_->deck.sharedText() == store_.baseline()) {
            qCDebug(lcConfigService, "handleConfigFileChange: Document matches the loaded baseline, ignoring");
            return;
        }
        if (auto text = store_.readWithStatus()) {
            if (store_.isBaseline(text->text)) {
                qCDebug(lcConfigService, "handleConfigFileChange: Document matches the loaded baseline, ignoring");
                return;
            }
            read = std::move(*text);
        }
    }
    if (!store_.documentExists()) {
        qCDebug(lcConfigService, "Config file doesn't exist yet, skipping reload");
        return;
    }
    qCInfo(lcConfigService, "handleConfigFileChange: Config file changed, reloading...");
    const std::optional<Config> previous = config();
    if (auto loaded = loadConfig({.suppressBroadcast = true, .skipDiscovery = true}, std::move(read)); !loaded) {
        if (previous) {
            qCCritical(lcConfigService, "Config reload failed, keeping previous config: %s",
                       failureText(loaded.error()).c_str());
        }
        setError(asConfigError(loaded.error()));
        return;
    }
    qCInfo(lcConfigService, "Config reloaded successfully with %ld buttons", shownButtonCount(config()));
    announceChange(previous, ChangeOrigin::fileChange);
}

void ConfigService::announceChange(const std::optional<Config>& previous, ChangeOrigin origin) {
    const Config& current = *config();
    const bool pushed = origin != ChangeOrigin::fileChange;
    const char* update = origin == ChangeOrigin::discoveryRun ? "discovery update" : "discovery push update";
    auto sendWhole = [&] {
        if (onConfigChanged) onConfigChanged(current, std::nullopt);
    };
    if (!previous) {
        qCInfo(lcConfigService, "Initial config load, sending full config");
        sendWhole();
        return;
    }
    const std::optional<ConfigDiff> diff = ConfigDiffEngine::diff(*previous, current);
    if (!diff) {
        if (pushed) qCInfo(lcConfigService, "Applied %s produced structural change; sending full config", update);
        else qCInfo(lcConfigService, "Structural changes detected, sending full config");
        sendWhole();
    } else if (!diff->hasChanges()) {
        if (pushed) qCInfo(lcConfigService, "Applied %s: no effective config changes after merge", update);
        else qCDebug(lcConfigService, "No meaningful changes detected, skipping broadcast");
    } else if (!diff->requiresFullReload()) {
        if (pushed)
            qCInfo(lcConfigService, "Applied %s: changes=%ld, manifestAffecting=%s", update, changeCount(*diff),
                   flagText(diff->hasManifestAffectingChanges()));
        else
            qCInfo(lcConfigService, "Sending differential update: changes=%ld, manifestAffecting=%s",
                   changeCount(*diff), flagText(diff->hasManifestAffectingChanges()));
        if (onConfigChanged) onConfigChanged(current, diff);
    } else {
        if (pushed)
            qCInfo(lcConfigService, "Applied %s with %ld changes; sending full config", update, changeCount(*diff));
        else qCInfo(lcConfigService, "Too many changes (%ld), sending full config", changeCount(*diff));
        sendWhole();
    }
}

// ---- Discovery pushes ----------------------------------------------------------------------

void ConfigService::applyDiscoveryUpdate(DiscoveredGroups newGroups) {
    applyDiscoveredGroups(std::move(newGroups), ChangeOrigin::discoveryPush);
}

bool ConfigService::applyDiscoveredGroups(DiscoveredGroups newGroups, ChangeOrigin origin) {
    if (!config()) return false;
    // Entries the push shares with the cache compare by pointer, so unchanged pages cost next
    // to nothing here, and only the pages whose entries changed are written: the others stay
    // shared with the deck replaced, which is the one compared against.
    DiscoveredGroups changed = changedDiscoveryPages(cachedDiscoveryGroups_, newGroups);
    std::set<std::string> groupIds;
    for (const DiscoveredGroups* groups : {&cachedDiscoveryGroups_, &newGroups}) {
        for (const auto& [pageId, entries] : *groups) {
            if (!changed.contains(pageId)) continue;
            for (const ButtonItem& entry : entries) {
                if (const ButtonGroup* group = entry.group()) groupIds.insert(group->id);
            }
        }
    }
    // A page that kept its groups but shows one with the id of a changed group is written too,
    // so that stripping that id does not take the group from it.
    const auto listed = [&](const ButtonItem& entry) { return entry.group() && groupIds.contains(entry.group()->id); };
    for (const auto& [pageId, entries] : newGroups) {
        if (!changed.contains(pageId) && std::ranges::any_of(entries, listed)) changed.emplace(pageId, entries);
    }
    Config working = *config();
    DiscoveryGroupInjection::replace(groupIds, changed, working);
    // A discovery's groups meet the deck's rules as a load's do: ids stay unique.
    if (origin == ChangeOrigin::discoveryRun) {
        if (auto valid = ConfigValidator::validate(working); !valid) {
            const ConfigError error = ConfigLoadMessages::validationError(valid.error(), working);
            qCCritical(lcConfigService, "Discovered groups not applied: %s", error.errorDescription().c_str());
            setError(error);
            return false;
        }
    }
    cachedDiscoveryGroups_ = std::move(newGroups);
    const std::optional<Config> previous = state_.installConfigured(std::move(working));
    announceChange(previous, origin);
    return true;
}

// ---- The deck editor -----------------------------------------------------------------------

ConfigMutating* ConfigService::mutationService() {
    if (!mutationService_ && mutationServiceFactory_) mutationService_ = mutationServiceFactory_(store_, state_, *this);
    return mutationService_.get();
}

QCoro::Task<std::expected<ButtonConfig, ConfigError>> ConfigService::updateButton(std::string buttonId,
                                                                                  ButtonUpdate updates) {
    ConfigMutating* mutation = mutationService();
    if (!mutation) co_return std::unexpected(ConfigError::parseError("Update service not available"));
    co_return co_await mutation->updateButton(std::move(buttonId), std::move(updates));
}

QCoro::Task<std::expected<void, ConfigError>> ConfigService::updateGroup(std::string groupId, GroupUpdate updates) {
    ConfigMutating* mutation = mutationService();
    if (!mutation) co_return std::unexpected(ConfigError::parseError("Update service not available"));
    co_return co_await mutation->updateGroup(std::move(groupId), std::move(updates));
}

// ---- Application icons ---------------------------------------------------------------------

Config ConfigService::populateAppIcons(Config config) const {
    return LaunchButtonIcons::populateAppIcons(std::move(config), applicationIcons_);
}

std::optional<std::string> ConfigService::fetchAppIcon(const std::string& bundleId) const {
    return LaunchButtonIcons::fetchAppIcon(bundleId, applicationIcons_);
}

// ---- State ---------------------------------------------------------------------------------

void ConfigService::setError(std::optional<ConfigError> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT errorChanged();
}

ConfigError ConfigService::asConfigError(const Failure& failure) {
    if (const auto* error = std::get_if<ConfigError>(&failure)) return *error;
    return ConfigError::parseError(std::get<FileError>(failure).describe());
}

}  // namespace corvane
