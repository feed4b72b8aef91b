#pragma once

#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigError.h"
#include "host/config/KeptDeckFile.h"
#include "host/config/LoadedDeckFile.h"
#include "host/platform/files/FileError.h"
#include "host/platform/files/FileSystem.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPromise>
#include <QtCore/QString>

#include <coroutine>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace corvane {

// The one owner of the deck file. It holds where the file lives and how it is read (the
// store), the text last loaded or written (the baseline), the deck file kept for the deck
// editor with its index, and the writer; and it is the one that takes a change of the file and
// says what became of it:
// - a phone edit's text, which replaces the file only while the file holds the text the edit
//   started from, and is on disk for good once untilDurable() ends;
// - an outside save the file watcher reports, told apart from the host's own writes by the
//   file's bytes and loaded unless another program is still writing it.
// What a load makes of a text (the deck's checks, discovery, icons, what the phones get) is the
// configuration service's, which the outside save is handed to. Main thread only.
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

    // Where the file lives and how it is read. Its writes are the changes below (and the
    // starter deck's creation).
    ConfigDocumentStore& store() { return store_; }
    const ConfigDocumentStore& store() const { return store_; }

    // ---- The kept deck file

    LoadedDeckFile& loaded() { return loaded_; }
    const LoadedDeckFile& loaded() const { return loaded_; }
    // A load of this text: it becomes the baseline, and the kept deck file follows once indexed.
    void recordLoad(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                    DecodedConfigDocument decoded, std::optional<DiscoveryConfig> discoveryBlock);
    // Whether the file holds the kept text, told by its bytes; a text already read is compared,
    // else the file is, and read whole into `read` when it holds another.
    bool holdsKept(std::optional<FileSystem::ReadFile>& read) { return loaded_.isCurrent(store_, read); }
    // Whether the file still holds `kept`'s text, told by its bytes; its status is then brought
    // up to date.
    bool holdsKept(KeptDeckFile& kept) const;

    // ---- Changes

    // Starts writing a phone edit's text beside the file, while the edit is checked.
    ConfigDocumentStore::PendingWrite startWrite(std::shared_ptr<const std::string> text) {
        return store_.startWrite(std::move(text));
    }
    class Writing;
    // A phone edit: `text` takes the file's place while the file holds `before`, which the
    // edit started from. Installed with the status of the file written, whose folder is synced
    // meanwhile (see untilDurable()); refused when someone saved the file meanwhile or is saving
    // it; failed when it could not be written.
    // The writer flushes and places the text while the caller awaits the outcome on the event
    // loop. Until the caller has it and has gone on, the kept deck is half edited: whatever reads
    // or changes the file meanwhile settles the write first (settle()), which hands the caller
    // its outcome at once and lets it finish. The previous write is settled and lasting first.
    [[nodiscard]] Writing write(std::shared_ptr<const std::string> before, ConfigDocumentStore::PendingWrite text);
    // Whether a phone edit's write is under way: placed or not, its edit has not heard yet.
    bool isWriting() const { return writing_.has_value(); }
    // Ends the phone edit's write under way, if any: waits (blocking) until the writer has
    // placed or refused the text, then resumes the edit that awaits it with its outcome, which
    // runs until its next wait before this returns. The write's placing itself is quick: the
    // text is flushed while the edit is checked.
    void settle();
    // An outside save the watcher reported: read, and loaded with `load` unless the file holds
    // the baseline (and `reloadAnyway` is false: an error shows) or another program is still
    // writing it. A file that is gone changes nothing.
    Outcome takeOutsideSave(bool reloadAnyway, const Load& load);

    // Ends once the text last written is on disk for good, and every write started before
    // has settled and ended; at once when it is. An edit is answered and published only after.
    // False when the deck file was closed meanwhile (the host ends): the caller, gone too, does
    // nothing.
    QCoro::Task<bool> untilDurable();
    // The same, blocking the caller's thread: for callers that are not coroutines.
    void waitUntilDurable();

private:
    // The phone edit's write under way.
    struct Write {
        ConfigDocumentStore::Placing placing;
        // What the edit hears, set when the write settles.
        std::shared_ptr<std::optional<Outcome>> outcome;
        // The edit awaiting the outcome, once it awaits.
        std::coroutine_handle<> awaiting;
        // Finished when the write settles, for the edits that wait their turn.
        std::shared_ptr<QPromise<void>> settled;
    };
    Outcome outcomeOf(std::expected<ConfigDocumentStore::PlacedWrite, FileError> placed);

    ConfigDocumentStore store_;
    LoadedDeckFile loaded_;
    std::optional<Write> writing_;
    // Settles the write under way as soon as the writer has placed it.
    QFutureWatcher<void> placedWatch_;
    // The sync of the folder that makes the last write's place lasting, while it runs.
    QFuture<void> durable_;
    // A deck with other hard links is told of once.
    bool otherLinksTold_ = false;
    // Expires with this, for the coroutines that wait for a write.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// A phone edit's write, awaited (co_await) for its outcome, or waited for by wait().
class DeckFile::Writing {
public:
    // Settles at once a write that the writer has placed already: no turn of the event loop.
    bool await_ready();
    void await_suspend(std::coroutine_handle<> awaiting);
    Outcome await_resume() { return std::move(**outcome_); }
    // The outcome, blocking until the write has settled.
    Outcome wait();

private:
    friend class DeckFile;
    Writing(DeckFile& deckFile, std::shared_ptr<std::optional<Outcome>> outcome)
        : deckFile_(deckFile), outcome_(std::move(outcome)) {}

    DeckFile& deckFile_;
    std::shared_ptr<std::optional<Outcome>> outcome_;
};

}  // namespace corvane
