#pragma once

#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigError.h"
#include "host/config/KeptDeckFile.h"
#include "host/config/LoadedDeckFile.h"
#include "host/platform/files/FileError.h"
#include "host/platform/files/FileSystem.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

class ConfigSnapshotStore;

// The one owner of the deck file, and its one door. It holds where the file lives and how it
// is read and written (the store), the text last loaded or written (the baseline) and the deck
// file kept for the deck editor with its index; and no one else reaches any of them.
//
// Every read and every change of the file is made in a change's turn (change()): the start's
// load, a reload, a switch of deck file, the starter deck, an outside save the watcher
// reports, a phone's edit, a quick update, a grocery button. Changes take their turns one at a
// time, in the order they asked for them, and a change keeps its turn until it is done with:
// a phone's edit until its write is lasting and its answer and publication are sent. So the
// phones hear of the changes in the order the deck took them, and nothing ever reads a deck
// that another change has half edited.
//
// What a load makes of a text (the deck's checks, discovery, icons, what the phones get) is
// the configuration service's, and what an edit makes of the kept deck the deck editor's; both
// work in their turn through the Change they hold. Main thread only.
class DeckFile {
public:
    // The change now stands: a phone edit's text has the file's place (with the file's status),
    // an outside save is loaded.
    struct Installed {
        std::optional<FileSystem::FileStatus> status;
        // The file a phone edit replaced had other names (hard links), which still lead to it,
        // not to the deck: set the first time only, for the editor to tell once.
        bool replacedOtherLinks = false;
    };
    // The file holds what the host loaded or wrote last: nothing to do.
    struct Unchanged {};
    struct Refused {
        enum class Why {
            // Someone saved the file since the edit read it; their text is kept.
            savedElsewhere,
            // Another program holds the file open for writing: it is in the middle of a save.
            beingSavedElsewhere,
            // The file's text does not load; `error` says why.
            doesNotLoad,
        };
        Why why;
        std::optional<ConfigError> error;
    };
    struct Failed {
        FileError error;
    };
    using Outcome = std::variant<Installed, Unchanged, Refused, Failed>;

    // A load fails with the deck's own error or with a file that could not be read.
    using LoadFailure = std::variant<ConfigError, FileError>;
    // The load of a text read from the file (or, none given, of the file as it is).
    using Load = std::function<std::expected<void, LoadFailure>(std::optional<FileSystem::ReadFile> read)>;

    // `homeDirectory` defaults to the user's home folder, `documentPath` to the default deck
    // file in it.
    explicit DeckFile(std::optional<QString> documentPath = std::nullopt,
                      std::optional<QString> homeDirectory = std::nullopt);
    ~DeckFile();
    DeckFile(const DeckFile&) = delete;
    DeckFile& operator=(const DeckFile&) = delete;

    // ---- Where the file lives, which needs no turn: nothing here reads what it holds

    const QString& documentPath() const { return store_.documentPath(); }
    // The deck file's own name ("buttons.yaml" unless another was given), as texts name it.
    QString fileName() const;
    const QString& homeDirectory() const { return store_.homeDirectory(); }
    QString configDirectory() const { return store_.configDirectory(); }
    QStringList watchDirectories() const { return store_.watchDirectories(); }
    QStringList documentPaths() const { return store_.documentPaths(); }
    // Whether another program holds the file open for writing (it is in the middle of a save);
    // false when that cannot be told.
    bool beingSavedElsewhere() const { return store_.beingWrittenElsewhere().value_or(false); }

    // ---- Changes

    class Change;
    class KeptCheck;
    // The turn of one change: ends once every change that asked before is done, at once when
    // none is under way. None when the deck file closed meanwhile (the host ends): the caller,
    // gone too, does nothing.
    QCoro::Task<std::optional<Change>> change();
    // Whether a change has the turn now.
    bool isChanging() const { return state_ == State::changing; }
    // Called each time the last change waiting has ended and the file rests.
    void whenChangesEnd(std::function<void()> ended) { changesEnded_ = std::move(ended); }

    // Joins the kept deck's text again where edits left it in many pieces (DeckText::joinFrom):
    // a worker copies it, and a turn of its own takes the copy while it is still the kept text,
    // the baseline (the same text) with it. False when the deck file closed meanwhile.
    QCoro::Task<bool> joinKeptText();

private:
    enum class State { idle, changing };
    // The turn goes to the change that waited longest, or the file rests.
    void handOn();
    Outcome outcomeOf(const ConfigDocumentStore::Placement& placed);

    ConfigDocumentStore store_;
    LoadedDeckFile loaded_;
    State state_ = State::idle;
    // The changes waiting for their turn, in the order they asked.
    std::deque<std::shared_ptr<QPromise<void>>> waiting_;
    std::function<void()> changesEnded_;
    // A deck with other hard links is told of once.
    bool otherLinksTold_ = false;
    // Expires with this, for the changes and writes that outlive it.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// A change's turn at the deck file, and everything the change may do with the file while it
// holds it. Handed on to the next change when dropped.
class DeckFile::Change {
public:
    Change(Change&& other) noexcept;
    Change& operator=(Change&& other) noexcept;
    ~Change();

    // Whether the deck file is still open (the host has not ended meanwhile).
    bool isOpen() const { return !alive_.expired(); }
    const QString& documentPath() const { return file_->documentPath(); }

    // ---- Reading

    bool exists() const { return file_->store_.documentExists(); }
    // The file's text with its status as of the read; fails with EBUSY while another program
    // holds the file open for writing.
    std::expected<FileSystem::ReadFile, FileError> read() const { return file_->store_.readWithStatus(); }
    // The text last loaded or written; none before.
    const std::optional<DeckText>& baseline() const { return file_->store_.baseline(); }
    bool isBaseline(std::string_view text) const { return file_->store_.isBaseline(text); }

    // ---- The kept deck file

    LoadedDeckFile& loaded() { return file_->loaded_; }
    // The kept deck file once the last load's indexing is done (awaited, not blocking), with
    // the check under way that the file still holds its text; none when there is none to edit.
    // An edit starts from it at once and learns the check's answer before its text takes the
    // file's place: the bytes are compared while the edit's text is written.
    QCoro::Task<std::optional<KeptCheck>> keptToEdit();
    // The same check of a kept deck file, begun now.
    KeptCheck checkKept(KeptDeckFile& kept) const;
    // Whether the file holds the kept text, told by its bytes; a text already read is compared,
    // else the file is, and read whole into `read` when it holds another.
    bool holdsKept(std::optional<FileSystem::ReadFile>& read) { return file_->loaded_.isCurrent(file_->store_, read); }
    // A load of this text: it becomes the baseline, and the kept deck file follows once indexed.
    void recordLoad(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                    DecodedConfigDocument decoded, std::optional<DiscoveryConfig> discoveryBlock,
                    std::optional<LoadedDeckFile::IndexBeside> index = std::nullopt);
    // The kept deck file's text is the one loaded now.
    void recordKeptLoaded();

    // ---- Where the deck is

    // Applies "--config <path>" from the process's argument list (see ConfigDocumentStore).
    std::optional<QString> applyLaunchOverride(const QStringList& arguments) {
        return file_->store_.applyLaunchOverride(arguments);
    }
    std::expected<bool, ConfigError> ensureConfigDirectory() const { return file_->store_.ensureConfigDirectory(); }
    // Makes another file the deck; the baseline is cleared.
    void switchDocument(QString path) { file_->store_.switchDocument(std::move(path)); }
    // Back to a deck file and its baseline, after a switch that failed.
    void restoreDocument(const QString& path, std::optional<DeckText> baseline);
    // What a host killed in the middle of an edit left beside the deck goes away; a deck it
    // left moved aside goes back. True when it did.
    bool restoreLeftovers() const { return file_->store_.restoreLeftovers(); }
    // The starter deck: a new file, never one that replaces a file standing there.
    std::expected<void, FileError> createIfAbsent(std::string_view text) const {
        return file_->store_.createIfAbsent(text);
    }

    // ---- Outside saves

    // An outside save the watcher reported: read, and loaded with `load` unless the file holds
    // the baseline (and `reloadAnyway` is false: an error shows) or another program is still
    // writing it. A file that is gone changes nothing. The file is compared with the kept text
    // off the main thread. None when the deck file closed meanwhile.
    QCoro::Task<std::optional<Outcome>> takeOutsideSave(bool reloadAnyway, Load load);

    // ---- A phone's edit

    // Starts writing a phone edit's text beside the file, while the edit is checked.
    ConfigDocumentStore::PendingWrite startWrite(DeckText text) { return file_->store_.startWrite(std::move(text)); }
    // `text` takes the file's place while the file holds `before`, which the edit started from:
    // Installed with the status of the file written, whose folder is synced meanwhile (see
    // untilDurable()); Refused when someone saved the file meanwhile or is saving it; Failed
    // when it could not be written. None when the deck file closed meanwhile.
    QCoro::Task<std::optional<Outcome>> write(DeckText before, ConfigDocumentStore::PendingWrite text);
    // Ends once this change's write is on disk for good; at once without one. False when the
    // deck file closed meanwhile.
    QCoro::Task<bool> untilDurable();
    // A backup of the text the edit started from, once per edit session, written on a worker
    // thread: it is the whole deck, synced.
    QCoro::Task<std::expected<std::optional<QString>, FileError>> backUp(ConfigSnapshotStore& snapshots,
                                                                         std::string sessionId, DeckText before) const;

private:
    friend class DeckFile;
    explicit Change(DeckFile& file);
    // Hands the turn on, if this holds one.
    void end();

    DeckFile* file_;
    std::weak_ptr<const bool> alive_;
    // Where this change's own write stands: none, or placed and lasting once `durable` ends.
    struct NoWrite {};
    struct Placed {
        QFuture<void> durable;
    };
    std::variant<NoWrite, Placed> write_ = NoWrite{};
};

// The kept deck file an edit starts from, and whether the file holds its text: told by the bytes
// (a save within the second of the last one can leave every time stamp as it was), compared on
// a thread of the deck file's own.
class DeckFile::KeptCheck {
public:
    KeptDeckFile& kept() const { return *kept_; }
    // Whether the file held the kept text when it was compared; the kept deck file then takes
    // the status it had. Awaited once, told again after; false when the deck file closed
    // meanwhile.
    QCoro::Task<bool> holds();

private:
    friend class DeckFile::Change;
    KeptCheck(KeptDeckFile& kept, QFuture<std::optional<FileSystem::FileStatus>> held, std::weak_ptr<const bool> alive)
        : kept_(&kept), held_(std::move(held)), alive_(std::move(alive)) {}

    KeptDeckFile* kept_;
    QFuture<std::optional<FileSystem::FileStatus>> held_;
    std::weak_ptr<const bool> alive_;
    std::optional<bool> answer_;
};

}  // namespace corvane
