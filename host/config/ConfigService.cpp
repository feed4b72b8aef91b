/*
 * Loads the deck file and installs the resulting deck as the configured one, then tells listeners
 * about it where the load calls for that. Setup, reloads, switches and file events wait for a turn
 * from the deck file, then go through one load, which takes the cheapest route it can: a deck the
 * editor already decoded, the kept deck, the kept deck followed to a changed text, or a full
 * decode. Discovered groups, transcriptions, icons and live lists are put into a working copy
 * before it replaces the served deck. A successful load clears the shown error.
 */
#include "host/config/ConfigService.h"

#include "core/services/ConfigValidator.h"
#include "host/config/ConfigLoadMessages.h"
#include "host/config/ConfigLogging.h"
#include "host/config/DeckChangeAnnouncement.h"
#include "host/config/DiscoveryRunning.h"
#include "host/config/HostConfigState.h"
#include "host/config/ShownButtons.h"
#include "host/platform/desktop/DesktopOpener.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <cerrno>

namespace corvane {

namespace {

// The live lists a load carries over from the deck it replaces; tab counts are not among them.
struct LiveLists {
    std::optional<std::vector<DockApp>> dockApps;
    std::optional<std::vector<BrowserTab>> browserTabs;
    std::optional<std::vector<VSCodeWindow>> vscodeWindows;
    std::optional<std::vector<MacSpace>> macSpaces;

    // Without a deck all four lists are absent, and putInto() then writes those absences into the
    // new deck.
    static LiveLists of(const std::optional<Config>& config) {
        if (!config) return {};
        return {config->dockApps, config->browserTabs, config->vscodeWindows, config->macSpaces};
    }

    // Overwrites all four fields, so an absent list also displaces whatever the new deck held.
    // Callable only on an expiring object, because the lists are moved out.
    void putInto(Config& config) && {
        config.dockApps = std::move(dockApps);
        config.browserTabs = std::move(browserTabs);
        config.vscodeWindows = std::move(vscodeWindows);
        config.macSpaces = std::move(macSpaces);
    }
};

// The deck's "discovery" block; absent when it has none or it does not decode.
std::optional<DiscoveryConfig> decodeDiscoveryConfig(const yaml::Node& deckRoot) {
    // A block that does not decode counts as no block: it is logged at debug level and the deck
    // still loads.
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

// The outermost folder on the way to the file that does not exist, if one does not.
std::optional<QString> outermostMissingFolder(const QString& file) {
    // Walks upwards and keeps the last folder found missing. For /a/b/c/deck.yaml with only /a
    // present, it notes /a/b/c, then /a/b, stops at /a and returns /a/b. When the file's own
    // folder exists, the result is absent.
    std::optional<QString> missing;
    QString folder = QFileInfo(file).path();
    while (!FileSystem::exists(folder)) {
        missing = folder;
        const QString parent = QFileInfo(folder).path();
        // A root folder is its own parent; without this the loop would not end if even the root
        // were missing.
        if (parent == folder) break;
        folder = parent;
    }
    return missing;
}

}  // namespace

// Members are initialised in the order of their declaration, and transcriptions_ calls
// deckFile_.configDirectory() here, so deckFile_ has to be declared before it. groceries_ gets a
// function instead of the editor itself, because mutationService() creates the editor only when
// first asked.
ConfigService::ConfigService(HostConfigState& state, Collaborators collaborators, std::optional<QString> configPath,
                             std::optional<QString> homeDirectory, QObject* parent)
    : QObject(parent),
      state_(state),
      applicationIcons_(collaborators.applicationIcons),
      launchButtonIcons_(collaborators.applicationIcons),
      opener_(collaborators.opener),
      deckFile_(std::move(configPath), std::move(homeDirectory)),
      deckRest_(deckFile_, collaborators.clock),
      configLoadValidator_(collaborators.secrets),
      starterDeck_(configLoadValidator_, collaborators.http, std::move(collaborators.starterEndpoint)),
      transcriptions_(
          state, TranscriptionFiles(deckFile_.configDirectory(), collaborators.clock, std::move(collaborators.dates))),
      groceries_(state, [this] { return mutationService(); }),
      folderWatch_(collaborators.clock, std::move(collaborators.fileEvents)) {
    connect(&state_, &HostConfigState::configuredChanged, this, &ConfigService::configChanged);
    deckFile_.whenChangesEnd([this] { deckRest_.changeEnded(); });
}

ConfigService::~ConfigService() {
    // The tidying goes before the deck file: a change that ends meanwhile tells no one.
    deckFile_.whenChangesEnd(nullptr);
}

const std::optional<Config>& ConfigService::config() const { return state_.configured(); }

// The task is not awaited: setup goes on by itself, and readyChanged() marks its end.
void ConfigService::start(QStringList launchArguments) { setupConfig(std::move(launchArguments)); }

// ---- Setup ---------------------------------------------------------------------------------

QCoro::Task<> ConfigService::setupConfig(QStringList launchArguments) {
    // The service may be destroyed while this coroutine waits. The pointer then turns null, so it
    // is checked after each wait before any member is touched; the other coroutines here that use
    // members after a wait do the same.
    QPointer<ConfigService> self(this);
    auto turn = deckFile_.change();
    std::optional<DeckFile::Change> change = co_await std::move(turn);
    if (!self || !change) co_return;
    // Applied before the steps below, which work on the document path it may change.
    if (const std::optional<QString> path = change->applyLaunchOverride(launchArguments)) {
        qCInfo(lcConfigService, "Using config from launch argument: %s", qUtf8Printable(*path));
    }
    auto prepared = prepareConfigDirectory(*change);
    if (prepared) {
        if (change->restoreLeftovers()) {
            qCWarning(lcConfigService,
                      "The deck file was moved aside by an edit the host could not finish; it is back");
        }
        // Both facts are taken after the leftovers are back and before the starter deck is
        // written. Earlier, a deck that was only moved aside would count as missing; later, the
        // starter file would make every deck look present.
        const bool deckMissing = !change->exists();
        const std::optional<QString> missingFolder = outermostMissingFolder(change->documentPath());
        auto ensuring = starterDeck_.ensureConfigFile(*change);
        auto starter = co_await std::move(ensuring);
        if (!self) co_return;
        if (!starter) prepared = std::unexpected(Failure(starter.error()));
        // Recorded only when the deck was missing and making it succeeded. The folder in it is
        // absent when the whole path to the file already existed.
        if (starter && deckMissing) starterMade_ = StarterMade{missingFolder};
    }
    // Each step runs only if the ones before it succeeded, so after a failed setup no watcher is
    // started and the first failure is the one reported.
    if (prepared) prepared = load(*change, LoadKind::start);
    if (prepared) startFileWatcher();
    if (!prepared) reportSetupFailure(prepared.error());
    // Set after a failure too: ready means that setup is over, and the error tells how it went.
    ready_ = true;
    Q_EMIT readyChanged();
}

std::expected<void, ConfigService::Failure> ConfigService::prepareConfigDirectory(DeckFile::Change& change) {
    auto created = change.ensureConfigDirectory();
    if (!created) return std::unexpected(Failure(created.error()));
    // The returned flag says whether the folder had to be made; an existing folder is a success as
    // well.
    if (*created) qCInfo(lcConfigService, "Created config directory: %s", qUtf8Printable(deckFile_.configDirectory()));
    return {};
}

void ConfigService::reportSetupFailure(const Failure& failure) {
    const char* format =
        std::holds_alternative<ConfigError>(failure) ? "Config setup failed: %s" : "Unexpected config error: %s";
    qCInfo(lcConfigService, format, failureText(failure).c_str());
    setError(asConfigError(failure));
}

// ---- Loading -------------------------------------------------------------------------------

std::expected<void, ConfigService::Failure> ConfigService::load(DeckFile::Change& change, LoadKind kind,
                                                                std::optional<FileSystem::ReadFile> read,
                                                                std::optional<WrittenDeck> written) {
    // The first two kinds try to use what the editor left in hand. If there is no written deck, or
    // the kept deck cannot be installed, the kind becomes editorReload and the load continues
    // below with the file itself.
    switch (kind) {
        case LoadKind::afterVerifiedEdit:
            if (written) {
                // Skips reading and decoding only: install() still validates the deck.
                return install(change, std::move(written->text), written->status, std::move(written->decoded), kind);
            }
            kind = LoadKind::editorReload;
            break;
        case LoadKind::afterKeptEdit:
            // The file can only hold the text the editor wrote, unless someone saved it since;
            // then the watcher reloads.
            if (installKept(change)) return {};
            kind = LoadKind::editorReload;
            break;
        default: break;
    }
    // The loads above have the text the editor wrote in hand: they do not look for the file,
    // whose name a file system that renames in steps takes away for a moment at every rename.
    if (!change.exists()) return std::unexpected(Failure(ConfigError::fileNotFound()));
    // A quiet load of the text the host wrote or loaded last needs no read: the kept deck file
    // holds it, decoded. A text that changed only a few pages is followed from it.
    const bool fromKept = !isFullLoad(kind);
    if (fromKept && change.holdsKept(read) && installKept(change)) return {};
    // A file-change load brings the content that was already read, so the deck is built from the
    // same text the change was judged by. Other loads read here.
    if (!read) {
        auto fresh = change.read();
        if (!fresh) return std::unexpected(Failure(fresh.error()));
        read = std::move(*fresh);
    }
    // Shared and constant, because the same text goes to the decoder, the index and the record of
    // the load.
    auto text = std::make_shared<const std::string>(std::move(read->text));
    // A false result is no error: the text then takes the full decode below, which also supplies
    // the proper failure if the deck is invalid.
    if (fromKept && installFollowed(change, text, read->status)) return {};
    // Filled by the callback from the document the decoder has just parsed, so that indexing needs
    // no parse of its own. install() passes it on to recordLoad().
    std::optional<LoadedDeckFile::IndexBeside> index;
    auto decoded = configLoadValidator_.decodeDocument(
        text, [&](const yaml::DocumentPtr& parsed) { index = LoadedDeckFile::indexBeside(text, parsed); });
    if (!decoded) return std::unexpected(Failure(decoded.error()));
    return install(change, std::move(text), read->status, std::move(*decoded), kind, std::move(index));
}

std::expected<void, ConfigService::Failure> ConfigService::install(DeckFile::Change& change,
                                                                   std::shared_ptr<const std::string> text,
                                                                   const FileSystem::FileStatus& status,
                                                                   DecodedConfigDocument decoded, LoadKind kind,
                                                                   std::optional<LoadedDeckFile::IndexBeside> index) {
    LiveLists liveLists = LiveLists::of(state_.configured());
    // A copy, because decoded is recorded further down as the file has it; groups, transcriptions,
    // icons and live lists go into working alone.
    Config working = decoded.config;
    std::optional<DiscoveryConfig> discovery = decodeDiscoveryConfig(decoded.root());
    const bool fullLoad = isFullLoad(kind);
    injectDiscoveredContent(working, discovery, !fullLoad);
    // A failure here leaves the configured deck and the recorded load as they were. The call above
    // has by then already changed discovered_ and may have changed transcriptions_, which is why
    // switchConfig() saves both beforehand.
    if (auto valid = configLoadValidator_.validate(working); !valid) return std::unexpected(Failure(valid.error()));

    const std::size_t shownButtons = logInvalidIcons(working);
    working = populateAppIcons(std::move(working));
    // The lists were taken from the deck still being served and go in after validation, so they
    // play no part in whether the file is accepted.
    std::move(liveLists).putInto(working);
    change.recordLoad(std::move(text), status, std::move(decoded), discovery, std::move(index));
    state_.installConfigured(std::move(working));
    setError(std::nullopt);
    qCInfo(lcConfigService, "Loaded config with %ld buttons", static_cast<long>(shownButtons));

    // A quiet load ends here: it calls neither callback and starts no discovery run.
    if (!fullLoad) {
        qCDebug(lcConfigService, "loadConfig: Suppressing onConfigChanged callback");
        return {};
    }
    qCDebug(lcConfigService, "loadConfig: Triggering onConfigChanged callback");
    // No diff is passed, since a full load does not compare the new deck with the one it replaced.
    if (onConfigChanged) onConfigChanged(*config(), std::nullopt);
    // With both a block and a runner, the discovery callback waits until the run's groups are
    // applied. Otherwise there is nothing to wait for, and the block held by discovered_, if there
    // is one, is reported at once.
    if (discovery && discovered_.runner()) {
        // The providers run off the main thread; their groups follow as an update.
        runDiscovery(*discovery);
    } else if (discovered_.block() && onDiscoveryConfigChanged) {
        onDiscoveryConfigChanged(*discovered_.block());
    }
    return {};
}

QCoro::Task<> ConfigService::runDiscovery(DiscoveryConfig discovery) {
    // Numbers the run so that a slow one cannot overwrite a newer one. If run 4 is still going
    // when run 5 starts, the groups of run 4 are dropped when they arrive, even if run 5 has not
    // finished.
    const std::uint64_t run = discovered_.startRun();
    QPointer<ConfigService> self(this);
    auto running = discovered_.runner()->runDiscovery(discovery);
    std::optional<DiscoveredGroups> groups = co_await std::move(running);
    // A later full load runs discovery again, and only its groups count.
    if (!self || !groups || !discovered_.isLatestRun(run)) co_return;
    // Refused groups also suppress the discovery callback.
    if (!applyDiscoveredGroups(std::move(*groups), ChangeOrigin::discoveryRun)) co_return;
    if (onDiscoveryConfigChanged) onDiscoveryConfigChanged(discovery);
}

std::expected<void, ConfigError> ConfigService::installVerified(DeckFile::Change& change,
                                                                std::shared_ptr<const std::string> text,
                                                                FileSystem::FileStatus status,
                                                                DecodedConfigDocument document) {
    // No file content is passed, because the text, its status and the decoded document all come
    // from the editor.
    auto installed = load(change, LoadKind::afterVerifiedEdit, std::nullopt,
                          WrittenDeck{std::move(text), status, std::move(document)});
    if (!installed) return std::unexpected(asConfigError(installed.error()));
    return {};
}

std::expected<void, ConfigError> ConfigService::installWritten(DeckFile::Change& change) {
    // Falls back to an ordinary editor reload when the kept deck cannot be installed, so the call
    // can still fail with a file or decoding error.
    auto installed = load(change, LoadKind::afterKeptEdit);
    if (!installed) return std::unexpected(asConfigError(installed.error()));
    return {};
}

bool ConfigService::installsKept(DeckFile::Change& change) const {
    // The kept route builds on the configured deck, so there must be one. It also never calls
    // transcriptions_.attach(), so a block whose histories have to be read needs the route through
    // install().
    const std::optional<DiscoveryConfig>& block = change.loaded().discoveryBlock();
    return config() && !(block && TranscriptionHistories::readsHistories(*block));
}

bool ConfigService::installFollowed(DeckFile::Change& change, const std::shared_ptr<const std::string>& text,
                                    const FileSystem::FileStatus& status) {
    if (!installsKept(change)) return false;
    // Nothing to follow from when there is no indexed kept file or its deck is lost; the caller
    // then decodes in full.
    KeptDeckFile* kept = change.loaded().keptOnceIndexed();
    if (!kept || kept->deck.isLost()) return false;
    // Three results matter: an unchanged deck needs only the new file status, an edit is a
    // candidate still to be checked, and anything else is left to a full decode.
    KeptDeck::Outcome outcome = kept->deck.follow(text);
    if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) {
        kept->status = status;
        return installKept(change);
    }
    auto* followed = std::get_if<KeptDeck::Edit>(&outcome);
    if (!followed) return false;
    // Validated as a load validates it; only the changed pages' tolerated problems are new.
    Config working = followed->deck;
    injectDiscoveredContent(working, change.loaded().discoveryBlock(), true);
    if (!configLoadValidator_.check(working)) {
        // Undoes the following, so the kept deck again matches the last accepted text. The full
        // decode that comes next reports what is wrong.
        kept->deck.restore();
        return false;
    }
    // Has to come before the commit, which moves the candidate away and replaces the deck it is
    // compared with here.
    configLoadValidator_.logToleratedProblems(followed->deck, kept->deck.deck());
    kept->deck.commit(std::move(*followed));
    kept->status = status;
    return installKept(change);
}

bool ConfigService::installKept(DeckFile::Change& change) {
    LoadedDeckFile& loaded = change.loaded();
    const std::optional<DiscoveryConfig>& block = loaded.discoveryBlock();
    if (!installsKept(change)) return false;
    std::size_t changedPages = 0;
    // The same split as in injectDiscoveredContent(): without a block, pages get their remembered
    // transcriptions back; with one, the finished deck is what is remembered.
    const bool restoresTranscriptions = !block;
    // The callback prepares just the pages that have to be made anew and counts them for the log
    // line. An absent result means the deck cannot be built this way, and nothing has been
    // installed.
    std::optional<Config> working = loaded.configuredFromKept(*config(), [&](const ConfigPage& page) {
        ++changedPages;
        return configuredPage(page, restoresTranscriptions);
    });
    if (!working) return false;
    if (block) transcriptions_.remember(*working);
    // Read from the configured deck while it is still the old one; installConfigured() below
    // replaces it.
    LiveLists::of(config()).putInto(*working);

    change.recordKeptLoaded();
    state_.installConfigured(std::move(*working));
    setError(std::nullopt);
    // Counting the buttons again would walk every page for a change of a few. Logged once the
    // event loop is free: after an edit's answer.
    QTimer::singleShot(0, this, [changedPages, pages = config()->pages.size()] {
        // Both counts were captured by value, since another deck may be installed before this
        // runs. With the service as the timer's context, nothing is logged once it is destroyed.
        qCInfo(lcConfigService, "Loaded config with %zu changed of %zu pages", changedPages, pages);
    });
    qCDebug(lcConfigService, "loadConfig: Suppressing onConfigChanged callback");
    return true;
}

ConfigPage ConfigService::configuredPage(const ConfigPage& filePage, bool restoresTranscriptions) const {
    // Wraps the page in a deck of its own so that the helpers for whole decks can be used on it.
    // Groups go in before the icons, so discovered buttons are checked and given icons too.
    Config single;
    single.pages.push_back(filePage);
    discovered_.injectInto(single);
    if (restoresTranscriptions) transcriptions_.restore(single);
    logInvalidIcons(single);
    single = populateAppIcons(std::move(single));
    return std::move(single.pages[0]);
}

void ConfigService::injectDiscoveredContent(Config& config, const std::optional<DiscoveryConfig>& discovery,
                                            bool skipDiscovery) {
    // A quiet load puts the groups already held back in. A full load with a block first starts
    // afresh with beginFullLoad().
    if (skipDiscovery) {
        discovered_.injectInto(config);
    } else if (discovery) {
        discovered_.beginFullLoad(*discovery);
        discovered_.injectInto(config);
    } else {
        // A full load without a block: no groups are injected and the transcriptions are left
        // alone.
        return;
    }
    if (discovery) {
        // Attached first, so that what is remembered includes the histories just read.
        transcriptions_.attach(*discovery, config);
        transcriptions_.remember(config);
    } else {
        // Reached only by a quiet load of a deck without a block.
        transcriptions_.restore(config);
    }
}

std::size_t ConfigService::logInvalidIcons(const Config& config) const {
    std::size_t shown = 0;
    for (const ConfigPage& page : config.pages) {
        ShownButtons::any(page, [&shown](const ButtonConfig& button) {
            ++shown;
            // An icon is optional: only one that names a symbol the phone does not know is told.
            if (!button.icon.empty() && !button.isValidIcon()) {
                qCCritical(lcConfigService, "Button '%s' has invalid SF Symbol icon '%s'. Falling back to %s.",
                           button.id.c_str(), button.icon.c_str(), std::string(ButtonConfig::fallbackIcon).c_str());
            }
            // Returning false keeps the search going; true would end it at the first button and
            // cut the count short.
            return false;
        });
    }
    return shown;
}

std::expected<void, ConfigError> ConfigService::reloadSuppressingBroadcast(DeckFile::Change& change) {
    // Runs inside the change the caller already holds and does not ask for a turn of its own.
    auto loaded = load(change, LoadKind::editorReload);
    if (!loaded) return std::unexpected(asConfigError(loaded.error()));
    return {};
}

void ConfigService::reloadConfig() { reload(); }

QCoro::Task<> ConfigService::reload() {
    QPointer<ConfigService> self(this);
    auto turn = deckFile_.change();
    std::optional<DeckFile::Change> change = co_await std::move(turn);
    if (!self || !change) co_return;
    qCInfo(lcConfigService, "Reloading config");
    auto loaded = load(*change, LoadKind::reload);
    if (loaded) co_return;
    const char* format = std::holds_alternative<ConfigError>(loaded.error()) ? "Config reload failed: %s"
                                                                             : "Unexpected config reload error: %s";
    qCInfo(lcConfigService, format, failureText(loaded.error()).c_str());
    // The previous deck stays installed. While this error is set, the next file change attempts a
    // reload even if the file's text is the same.
    setError(asConfigError(loaded.error()));
}

void ConfigService::refreshDiscovery() {
    qCInfo(lcConfigService, "Refreshing AI tool discovery");
    // Has no discovery run of its own: it relies on the reload to start one.
    reloadConfig();
}

QCoro::Task<std::expected<void, ConfigError>> ConfigService::switchConfig(QString path) {
    // Answers a wrong path without waiting for a turn. The file may still vanish during the wait,
    // so load() looks again.
    if (!FileSystem::exists(path)) co_return std::unexpected(ConfigError::fileNotFound());
    QPointer<ConfigService> self(this);
    auto turn = deckFile_.change();
    std::optional<DeckFile::Change> change = co_await std::move(turn);
    // A service that is gone, or a turn that was not granted, is also answered as a missing file.
    if (!self || !change) co_return std::unexpected(ConfigError::fileNotFound());
    // What a failed switch puts back, so later edits and file events act on the served deck's file.
    const QString previousDocument = deckFile_.documentPath();
    const std::optional<DeckText> previousBaseline = change->baseline();
    // Saved before the load, which can change both caches and still fail.
    DiscoveredGroupsCache::Saved previousDiscovery = discovered_.save();
    auto previousTranscriptionPages = transcriptions_.remembered();

    change->switchDocument(path);
    if (auto loaded = load(*change, LoadKind::switchDocument); !loaded) {
        // Puts back the path, its baseline and both caches together, so that they again belong to
        // the deck being served. The failure goes to the caller alone; the shown error is not set.
        change->restoreDocument(previousDocument, previousBaseline);
        discovered_.restore(std::move(previousDiscovery));
        transcriptions_.setRemembered(std::move(previousTranscriptionPages));
        co_return std::unexpected(asConfigError(loaded.error()));
    }
    // The watched folders follow from the document path, so the watch is started again for the new
    // file. After a failed switch the old watch simply continues.
    startFileWatcher();
    qCInfo(lcConfigService, "Switched config to: %s", qUtf8Printable(deckFile_.documentPath()));
    co_return std::expected<void, ConfigError>{};
}

QCoro::Task<void> ConfigService::openConfigInEditor() {
    // Copied before the wait. Nothing after it touches the service, only this copy and the result,
    // so no check for a destroyed service is needed.
    const std::string path = deckFile_.documentPath().toStdString();
    const DesktopOpener::Opened opened = co_await opener_.openPath(path);
    if (!opened) qCWarning(lcConfigService, "Could not open %s: %s", path.c_str(), opened.error().c_str());
}

// ---- Watching ------------------------------------------------------------------------------

void ConfigService::startFileWatcher() {
    // The folders are fixed when the watch starts, whereas the file paths are asked for through a
    // function and so reflect the document at the time of asking.
    folderWatch_.start(
        deckFile_.watchDirectories(), [this] { return deckFile_.documentPaths(); },
        [this] { handleConfigFileChange(); });
}

QCoro::Task<> ConfigService::handleConfigFileChange() {
    qCDebug(lcConfigService, "handleConfigFileChange: File watcher triggered");
    // A change under way (a phone's edit, say) ends first, and the phones hear of it first; the
    // changes seen meanwhile are all taken by the one look that waits for its turn.
    if (std::exchange(fileChangeWaiting_, true)) co_return;
    QPointer<ConfigService> self(this);
    auto turn = deckFile_.change();
    std::optional<DeckFile::Change> change = co_await std::move(turn);
    if (!self || !change) co_return;
    // Cleared as soon as the turn comes, before the file is looked at. A save arriving during the
    // look therefore queues another one and is not lost.
    fileChangeWaiting_ = false;
    // Copied before the load replaces the deck; the announcement below needs it for comparison.
    const std::optional<Config> previous = config();
    // While an error shows, every change attempts a reload, whatever the file holds.
    auto taking = change->takeOutsideSave(error_.has_value(), [&](auto read) {
        qCInfo(lcConfigService, "handleConfigFileChange: Config file changed, reloading...");
        return load(*change, LoadKind::outsideSave, std::move(read));
    });
    const std::optional<DeckFile::Outcome> taken = co_await std::move(taking);
    if (!self || !taken) co_return;
    const DeckFile::Outcome& outcome = *taken;
    if (const auto* refused = std::get_if<DeckFile::Refused>(&outcome)) {
        // An unfinished save is not an error: the deck and the shown error both stay as they are.
        if (refused->why == DeckFile::Refused::Why::beingSavedElsewhere) {
            qCInfo(lcConfigService, "handleConfigFileChange: Another program is still saving the config file, waiting");
            co_return;
        }
        // A refusal that carries no error is shown as a missing file.
        const ConfigError error = refused->error ? *refused->error : ConfigError::fileNotFound();
        // Decides the log line only; the error is set whether or not there was a deck before.
        if (previous) {
            qCInfo(lcConfigService, "Config reload failed, keeping previous config: %s",
                   error.errorDescription().c_str());
        }
        setError(error);
        co_return;
    }
    if (const auto* failed = std::get_if<DeckFile::Failed>(&outcome)) {
        if (previous) {
            qCInfo(lcConfigService, "Config reload failed, keeping previous config: %s",
                   failed->error.describe().c_str());
        }
        setError(asConfigError(failed->error));
        co_return;
    }
    // The deck is the same as before, so there is nothing to announce.
    if (std::holds_alternative<DeckFile::Unchanged>(outcome)) co_return;
    qCInfo(lcConfigService, "Config reloaded successfully with %ld buttons",
           static_cast<long>(config()->shownButtonCount()));
    announceChange(previous, ChangeOrigin::fileChange);
}

void ConfigService::announceChange(const std::optional<Config>& previous, ChangeOrigin origin) {
    // Needs a configured deck: callers come here only after a successful load or install.
    const Config& current = *config();
    DeckChangeAnnouncement::Outcome outcome = DeckChangeAnnouncement::decide(previous, current, origin);
    // The decision covers both whether to call and which diff to pass; a decision not to send
    // leaves listeners uninformed although the deck is installed.
    if (outcome.send && onConfigChanged) onConfigChanged(current, outcome.diff);
}

// ---- Discovery pushes ----------------------------------------------------------------------

void ConfigService::applyDiscoveryUpdate(DiscoveredGroups newGroups) {
    applyDiscoveredGroups(std::move(newGroups), ChangeOrigin::discoveryPush);
}

bool ConfigService::applyDiscoveredGroups(DiscoveredGroups newGroups, ChangeOrigin origin) {
    // Groups that arrive before any deck is loaded are dropped and not kept for later.
    if (!config()) return false;
    Config working = discovered_.withGroups(*config(), newGroups);
    // A discovery's groups meet the deck's rules as a load's do: ids stay unique.
    if (origin == ChangeOrigin::discoveryRun) {
        // Checked on the merged copy, before adopt() and the install. A refused run thus leaves
        // the held groups and the served deck untouched and only sets the error. Pushed groups
        // skip this check.
        if (auto valid = ConfigValidator::validate(working); !valid) {
            const ConfigError error = ConfigLoadMessages::validationError(valid.error(), working);
            qCInfo(lcConfigService, "Discovered groups not applied: %s", error.errorDescription().c_str());
            setError(error);
            return false;
        }
    }
    discovered_.adopt(std::move(newGroups));
    // Installing hands back the replaced deck, which saves a separate copy for the comparison.
    const std::optional<Config> previous = state_.installConfigured(std::move(working));
    announceChange(previous, origin);
    return true;
}

// ---- The deck editor -----------------------------------------------------------------------

ConfigMutating* ConfigService::mutationService() {
    // Created on first use and kept from then on. While no factory is set the result is null and
    // nothing is remembered, so a factory set later still takes effect.
    if (!mutationService_ && mutationServiceFactory_)
        mutationService_ = mutationServiceFactory_(deckFile_, state_, *this);
    return mutationService_.get();
}

QCoro::Task<ConfigMutating::ButtonUpdated> ConfigService::updateButton(
    std::string buttonId, ButtonUpdate updates, ChangeReply<ConfigMutating::ButtonUpdated> reply) {
    ConfigMutating* mutation = mutationService();
    // Without an editor the caller gets an error straight away, and the reply object is left
    // unused; updateGroup() does the same.
    if (!mutation) co_return std::unexpected(ConfigError::parseError("Update service not available"));
    co_return co_await mutation->updateButton(std::move(buttonId), std::move(updates), std::move(reply));
}

QCoro::Task<ConfigMutating::GroupUpdated> ConfigService::updateGroup(std::string groupId, GroupUpdate updates,
                                                                     ChangeReply<ConfigMutating::GroupUpdated> reply) {
    ConfigMutating* mutation = mutationService();
    if (!mutation) co_return std::unexpected(ConfigError::parseError("Update service not available"));
    co_return co_await mutation->updateGroup(std::move(groupId), std::move(updates), std::move(reply));
}

// ---- Application icons ---------------------------------------------------------------------

Config ConfigService::populateAppIcons(Config config) const {
    // Works on the deck passed by value, so callers move theirs in and take the result back
    // without copying the pages.
    launchButtonIcons_.populate(config.pages);
    return config;
}

std::optional<std::string> ConfigService::fetchAppIcon(const std::string& bundleId) const {
    return LaunchButtonIcons::fetchAppIcon(bundleId, applicationIcons_);
}

// ---- State ---------------------------------------------------------------------------------

void ConfigService::setError(std::optional<ConfigError> error) {
    // The same error again emits nothing, so repeated failures of one kind notify once.
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT errorChanged();
}

ConfigError ConfigService::asConfigError(const Failure& failure) {
    if (const auto* error = std::get_if<ConfigError>(&failure)) return *error;
    // Only the description of a file error survives the conversion; its type is lost to whoever
    // receives the result.
    return ConfigError::fileFailure(std::get<FileError>(failure).describe());
}

}  // namespace corvane
