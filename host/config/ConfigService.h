#pragma once

#include "core/model/ButtonUpdate.h"
#include "core/model/Config.h"
#include "core/model/DiscoveryConfig.h"
#include "core/model/GroupUpdate.h"
#include "core/model/ResultDetail.h"
#include "core/model/TranscriptionData.h"
#include "core/services/ConfigDiff.h"
#include "host/config/BarcodeButtons.h"
#include "host/config/ChangeReply.h"
#include "host/config/ConfigError.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/config/ConfigMutating.h"
#include "host/config/ConfigReloading.h"
#include "host/config/DeckChangeAnnouncement.h"
#include "host/config/DeckFile.h"
#include "host/config/DeckFolderWatch.h"
#include "host/config/DeckRest.h"
#include "host/config/DiscoveredGroupsCache.h"
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/GroceryButtonAdder.h"
#include "host/config/KeptDeckFile.h"
#include "host/config/LaunchButtonIcons.h"
#include "host/config/LoadedDeckFile.h"
#include "host/config/StarterDeck.h"
#include "host/config/TranscriptionFiles.h"
#include "host/config/TranscriptionHistories.h"
#include "host/config/TranscriptionKeeping.h"
#include "host/platform/files/FileEventSource.h"
#include "host/platform/time/LocalDates.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class ApplicationIcons;
class Clock;
class DesktopOpener;
class DiscoveryRunning;
class FileWatcher;
class HostConfigState;
class HttpClient;
class SecretResolver;

// The host's owner of the deck. At start it applies the "--config" launch argument, creates
// the ".corvane" folder and, when the deck file is missing, the starter deck, loads and
// validates the deck into the shared state's configured deck, and then watches the deck's
// folders. Every load injects the discovered groups and the transcription histories and puts
// fresh icons on the launch buttons. A full load also runs discovery, which never holds the
// load up: the deck goes out with the groups the same block found before (none at first),
// and the fresh groups follow as an update when the providers have answered.
//
// When the file changes it reloads and decides what the phones get: the whole deck, a diff or
// nothing; a failed reload keeps the previous deck and shows the error. Readiness comes once,
// whatever the outcome of the setup. The application hears of decks to publish and of the
// discovery configuration through two callbacks it installs once it has seen readiness.
// The other lines of its work have owners of their own, which this façade builds and calls:
// the transcript histories (`TranscriptionHistories`), the grocery buttons
// (`GroceryButtonAdder`), the watch of the deck's folders (`DeckFolderWatch`), the discovered
// groups and discovery runs (`DiscoveredGroupsCache`), the deck file with the deck kept for the
// editor (`DeckFile`, which takes every change of the file) and the choice of what phones get of a change
// (`DeckChangeAnnouncement`). Main thread only.
class ConfigService final : public QObject, public ConfigReloading, public BarcodeButtons, public TranscriptionKeeping {
    Q_OBJECT
public:
    struct Collaborators {
        HttpClient& http;
        const SecretResolver& secrets;
        // Where a first run downloads its starter deck; empty for the built-in one.
        QUrl starterEndpoint;
        Clock& clock;
        // The change reports of the deck's folders.
        FileEventSourceFactory fileEvents;
        const ApplicationIcons& applicationIcons;
        // Opens the deck in the user's editor.
        DesktopOpener& opener;
        // The user's locale and time zone, for transcript dates and dictation file names.
        LocalDates dates;
    };

    // A load fails with the deck's own error or with a file that could not be read.
    using Failure = DeckFile::LoadFailure;
    // A deck that phones should get, with the diff from the deck they have or without one (then
    // the whole deck goes out).
    using ConfigChangedHandler = std::function<void(const Config& config, const std::optional<ConfigDiff>& diff)>;
    using DiscoveryConfigChangedHandler = std::function<void(const DiscoveryConfig& config)>;
    // Makes the deck editor's mutation service over the deck file, the shared state and this
    // service as its reloader.
    using MutationServiceFactory =
        std::function<std::unique_ptr<ConfigMutating>(DeckFile&, HostConfigState&, ConfigReloading&)>;

    // `configPath` replaces the default deck file, `homeDirectory` the user's home folder.
    ConfigService(HostConfigState& state, Collaborators collaborators, std::optional<QString> configPath = std::nullopt,
                  std::optional<QString> homeDirectory = std::nullopt, QObject* parent = nullptr);
    ~ConfigService() override;

    // Runs the setup with the process's full argument list; returns at once, readyChanged()
    // follows when it has finished.
    void start(QStringList launchArguments);

    bool isReady() const { return ready_; }
    // The last setup or reload failure; absent after every successful load.
    const std::optional<ConfigError>& error() const { return error_; }
    // The configured deck; absent until a load succeeded.
    const std::optional<Config>& config() const;

    // What the setup made because no deck file was there: the starter deck, and the outermost
    // of the deck's folders that were missing too, if any. Absent when the deck was there.
    struct StarterMade {
        std::optional<QString> folder;
    };
    const std::optional<StarterMade>& starterMade() const { return starterMade_; }

    // Where the deck file is (it may be a symbolic link).
    const QString& documentPath() const { return deckFile_.documentPath(); }
    // The deck file's door: what reads or changes the file waits for its turn there.
    DeckFile& deckFile() { return deckFile_; }
    const ConfigLoadValidator& configLoadValidator() const { return configLoadValidator_; }
    // The running watcher of the deck's folders; none before a successful setup.
    const FileWatcher* fileWatcher() const { return folderWatch_.watcher(); }

    ConfigChangedHandler onConfigChanged;
    // After each full load that found a discovery block (or found one before); when the
    // load runs discovery, once its groups are in the deck.
    DiscoveryConfigChangedHandler onDiscoveryConfigChanged;

    // ---- Discovery

    // Without a discovery service, full loads discover nothing.
    void setDiscoveryService(DiscoveryRunning* discovery) { discovered_.setRunner(discovery); }
    // The discovered groups injected into every load, by page.
    const DiscoveredGroups& discoveryGroupsSnapshot() const { return discovered_.groups(); }
    const std::optional<DiscoveryConfig>& cachedDiscoveryConfig() const { return discovered_.block(); }
    // Replaces every discovered group by a pushed complete set and announces the change. Only
    // the pages whose groups differ from the cached ones are written.
    void applyDiscoveryUpdate(DiscoveredGroups newGroups);

    // ---- Commands

    // A full load, announced to the phones as a whole deck, whose discovery runs off the main
    // thread and is announced as an update when it ends; a failure keeps the previous deck and
    // goes to error(). Made in its turn at the deck file: at once when no change is under way.
    void reloadConfig();
    void refreshDiscovery();
    // Makes another existing deck file the document, loads it and watches its folders. A
    // failure changes nothing: the previous document, baseline, deck and watcher stay.
    QCoro::Task<std::expected<void, ConfigError>> switchConfig(QString path);
    // Asks the desktop to open the deck file in its default editor; a failure is logged.
    QCoro::Task<void> openConfigInEditor();

    // ---- The deck editor

    std::expected<void, ConfigError> reloadSuppressingBroadcast(DeckFile::Change& change) override;
    std::expected<void, ConfigError> installWritten(DeckFile::Change& change) override;
    std::expected<void, ConfigError> installVerified(DeckFile::Change& change, std::shared_ptr<const std::string> text,
                                                     FileSystem::FileStatus status,
                                                     DecodedConfigDocument document) override;
    void setMutationServiceFactory(MutationServiceFactory factory) { mutationServiceFactory_ = std::move(factory); }
    // Made on first use; absent without a factory.
    ConfigMutating* mutationService();
    // A phone's state change of one button or group, written by the mutation service; `reply`
    // is told the outcome in the change's turn (see ChangeReply).
    QCoro::Task<ConfigMutating::ButtonUpdated> updateButton(std::string buttonId, ButtonUpdate updates,
                                                            ChangeReply<ConfigMutating::ButtonUpdated> reply) override;
    QCoro::Task<ConfigMutating::GroupUpdated> updateGroup(std::string groupId, GroupUpdate updates,
                                                          ChangeReply<ConfigMutating::GroupUpdated> reply = {});

    // ---- Barcode grocery buttons (GroceryButtonAdder)

    std::optional<ButtonConfig> findButtonByBarcode(std::string_view barcode) const override {
        return groceries_.findButtonByBarcode(barcode);
    }
    QCoro::Task<std::expected<ButtonConfig, GroceryFailure>> addGroceryButton(
        std::optional<std::string> productName, std::string barcode, std::string toPage,
        std::optional<std::string> toGroupId) override {
        return groceries_.addGroceryButton(std::move(productName), std::move(barcode), std::move(toPage),
                                           std::move(toGroupId));
    }

    // ---- Transcriptions and dictation (TranscriptionHistories)

    std::expected<void, FileError> saveTranscription(std::string_view text, const std::string& buttonId,
                                                     const std::string& timestamp) override {
        return transcriptions_.saveTranscription(text, buttonId, timestamp);
    }
    std::expected<void, TranscriptionFiles::DeleteFailure> deleteTranscription(const std::string& buttonId,
                                                                               const std::string& timestamp) override {
        return transcriptions_.deleteTranscription(buttonId, timestamp);
    }
    std::optional<TranscriptionData> reloadTranscriptionData(const std::string& buttonId) override {
        return transcriptions_.reloadTranscriptionData(buttonId);
    }
    std::optional<ResultDetail> archiveDictation(std::string_view text, bool isSpeakdown) override {
        return transcriptions_.archiveDictation(text, isSpeakdown);
    }

    // ---- Application icons

    Config populateAppIcons(Config config) const;
    std::optional<std::string> fetchAppIcon(const std::string& bundleId) const;

    // The user sentence of a failure: the error's description or the file error's.
    static ConfigError asConfigError(const Failure& failure);

Q_SIGNALS:
    void readyChanged();
    void errorChanged();
    // The configured deck was replaced.
    void configChanged();

private:
    using ChangeOrigin = DeckChangeAnnouncement::Origin;

    // What a load is for, which decides its road (see load()).
    enum class LoadKind {
        // The load at start.
        start,
        // A reload the user asked for (reload, refresh of discovery).
        reload,
        // The first load of another deck file the user switched to.
        switchDocument,
        // An outside save the file watcher saw, with the text it read.
        outsideSave,
        // The deck editor's reload of the file as it is (after a group's update, or where the
        // kept deck file cannot give the deck written).
        editorReload,
        // After the deck editor committed the text it wrote to the kept deck file.
        afterKeptEdit,
        // After the deck editor wrote a text it decoded and verified in full.
        afterVerifiedEdit,
    };
    // The loads the user starts: the phones get the whole deck, and discovery runs. The others
    // are quiet; their callers tell the phones of the change (the editor's publication, the
    // watcher's diff).
    static constexpr bool isFullLoad(LoadKind kind) {
        return kind == LoadKind::start || kind == LoadKind::reload || kind == LoadKind::switchDocument;
    }
    // A text the deck editor wrote and verified, decoded.
    struct WrittenDeck {
        std::shared_ptr<const std::string> text;
        FileSystem::FileStatus status;
        DecodedConfigDocument decoded;
    };

    QCoro::Task<> setupConfig(QStringList launchArguments);
    std::expected<void, Failure> prepareConfigDirectory(DeckFile::Change& change);
    QCoro::Task<> reload();
    // Every load, in a change's turn: the deck file, or the text given as read from it, or the
    // deck the editor wrote, installed by the road its kind takes.
    std::expected<void, Failure> load(DeckFile::Change& change, LoadKind kind,
                                      std::optional<FileSystem::ReadFile> read = {},
                                      std::optional<WrittenDeck> written = {});
    // The rest of a load once the text is decoded; `index` is the deck editor's, when it is
    // being built beside the decoding.
    std::expected<void, Failure> install(DeckFile::Change& change, std::shared_ptr<const std::string> text,
                                         const FileSystem::FileStatus& status, DecodedConfigDocument decoded,
                                         LoadKind kind, std::optional<LoadedDeckFile::IndexBeside> index = {});
    // A reload of the kept deck file's text: its deck, the pages the host has configured
    // already taken over and only the others configured anew. False where only a load can
    // give it (transcription histories to read).
    bool installKept(DeckFile::Change& change);
    // A reload of a text that changed only inside the pages list, followed from the kept deck
    // file's: the pages it left alone are not read again. False where only a load can tell
    // (what installKept() refuses, a text the kept deck cannot follow, a deck that does not
    // pass validation, which the load then reports).
    bool installsKept(DeckFile::Change& change) const;
    bool installFollowed(DeckFile::Change& change, const std::shared_ptr<const std::string>& text,
                         const FileSystem::FileStatus& status);
    // The page as a load configures it: discovered groups, transcription histories, icons.
    ConfigPage configuredPage(const ConfigPage& filePage, bool restoresTranscriptions) const;
    void injectDiscoveredContent(Config& config, const std::optional<DiscoveryConfig>& discovery, bool skipDiscovery);
    // Runs the block's providers and applies their groups when they end, unless a later
    // full load ran discovery again meanwhile; then tells onDiscoveryConfigChanged.
    QCoro::Task<> runDiscovery(DiscoveryConfig discovery);
    // Makes these the cached groups and the deck's, announcing the change; false (nothing
    // changed) without a deck or, for a discovery run, when the groups break the deck's rules.
    bool applyDiscoveredGroups(DiscoveredGroups newGroups, ChangeOrigin origin);
    void startFileWatcher();
    // A change the watcher saw, taken in its turn; changes seen while one waits for its turn
    // are taken with it.
    QCoro::Task<> handleConfigFileChange();
    void announceChange(const std::optional<Config>& previous, ChangeOrigin origin);
    void setError(std::optional<ConfigError> error);
    void reportSetupFailure(const Failure& failure);
    // Logs the shown buttons whose icon is no symbol, and returns how many buttons are shown:
    // a load counts them in the same walk.
    std::size_t logInvalidIcons(const Config& config) const;

    HostConfigState& state_;
    const ApplicationIcons& applicationIcons_;
    // One lookup per application; a cache, which const members fill too.
    mutable LaunchButtonIcons launchButtonIcons_;
    DesktopOpener& opener_;
    DeckFile deckFile_;
    DeckRest deckRest_;
    ConfigLoadValidator configLoadValidator_;
    StarterDeck starterDeck_;
    TranscriptionHistories transcriptions_;
    GroceryButtonAdder groceries_;
    DeckFolderWatch folderWatch_;
    DiscoveredGroupsCache discovered_;
    std::optional<ConfigError> error_;
    std::optional<StarterMade> starterMade_;
    bool ready_ = false;
    // A change the watcher saw waits for its turn.
    bool fileChangeWaiting_ = false;
    MutationServiceFactory mutationServiceFactory_;
    std::unique_ptr<ConfigMutating> mutationService_;
};

}  // namespace corvane
