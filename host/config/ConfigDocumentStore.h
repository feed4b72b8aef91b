#pragma once

#include "core/deckedit/DeckText.h"
#include "host/config/ConfigError.h"
#include "host/config/WriterThread.h"
#include "host/platform/files/FileError.h"
#include "host/platform/files/FileSystem.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The deck file as a file: where it lives (".corvane/buttons.yaml" in the home folder, or a
// path given at launch), reading it, writing it atomically (also through symbolic links, to the
// final target, keeping every link), the baseline text that tells the host's own writes apart from outside
// edits, and the folders the file watcher observes. Holds no decoded deck and logs nothing.
// The deck file's owner (DeckFile) holds the one instance; no one else reaches it.
class ConfigDocumentStore {
public:
    static constexpr std::string_view configDirectoryName = ".corvane";
    static constexpr std::string_view defaultFileName = "buttons.yaml";
    static constexpr std::string_view launchOverrideArgument = "--config";

    // `homeDirectory` defaults to the user's home folder, `documentPath` to the default deck
    // file in it.
    explicit ConfigDocumentStore(std::optional<QString> documentPath = std::nullopt,
                                 std::optional<QString> homeDirectory = std::nullopt);

    const QString& homeDirectory() const { return homeDirectory_; }
    // <home>/.corvane, whatever the document is.
    QString configDirectory() const;
    // The deck file; may be a symbolic link.
    const QString& documentPath() const { return documentPath_; }

    // Applies "--config <path>" from the process's full argument list (program first): the
    // first "--config" that has an element after it decides, and that element is the path,
    // even when it starts with "-". A relative path is taken from the current folder; "~" is
    // not expanded. Returns the path text applied, or nothing.
    std::optional<QString> applyLaunchOverride(const QStringList& arguments);
    // The deck file a start with these arguments uses, as an absolute path: the launch
    // override's, else the default one in `homeDirectory`.
    static QString launchDocumentPath(const QStringList& arguments, const QString& homeDirectory);

    // Creates the config folder when nothing stands at its path; true when it created it.
    std::expected<bool, ConfigError> ensureConfigDirectory() const;

    // Whether a file exists at the path (links followed; a dangling link does not count).
    bool documentExists() const;
    static bool documentExists(const QString& path);

    // The deck file's text; fails when it is missing, unreadable or not UTF-8.
    std::expected<std::string, FileError> read() const;
    // The same with the file's status as of the read; fails with EBUSY while another program
    // holds the file open for writing (it is in the middle of a save).
    std::expected<FileSystem::ReadFile, FileError> readWithStatus() const;
    // Whether another program holds the deck file open for writing; none when that cannot be told.
    std::optional<bool> beingWrittenElsewhere() const;
    // The deck file's status as of a read that found exactly `text` in it; none when it holds
    // something else or cannot be read.
    std::optional<FileSystem::FileStatus> statusIfHolding(const DeckText& text) const {
        return FileSystem::statusIfHolding(documentPath_, TextPieces(text.pieces()));
    }
    // The same, told by a thread of the store's own while the caller goes on: comparing a large
    // deck's bytes takes milliseconds that neither an edit nor the main thread need wait for.
    QFuture<std::optional<FileSystem::FileStatus>> checkHolding(DeckText text) const;
    // Runs `work` on that thread, after what it was given before: file work beside an edit's
    // write that the main thread must not be held by (the backup of a whole deck).
    template <class Work>
    auto runBesideWrites(Work work) const {
        return checker_->run(std::move(work));
    }
    // The deck file's status; none when there is no file.
    std::optional<FileSystem::FileStatus> status() const;

    void recordLoaded(DeckText text) { baseline_ = std::move(text); }
    // True only when there is a baseline and it equals `text`, canonically equivalent Unicode
    // texts counting as equal.
    bool isBaseline(std::string_view text) const;
    // The text last loaded or written; none before.
    const std::optional<DeckText>& baseline() const { return baseline_; }

    // Makes another file the document; the baseline is cleared.
    void switchDocument(QString path);

    // A host killed while an edit had the deck file moved aside (on a file system without the
    // exchanging rename) left the file missing: it goes back. True when it did.
    bool restoreMovedAside() const;
    // Writes a new deck file, never replacing one that exists, even one created meanwhile;
    // then the error is FileError::alreadyExists().
    std::expected<void, FileError> createIfAbsent(std::string_view text) const;

    // A text on its way to the deck file: written beside it and flushed on the store's writer
    // thread while the caller goes on, put in the file's place by startPlacing(). Dropped
    // unplaced, it is given up without a wait: the writer skips what it has not begun and
    // removes what it wrote.
    class PendingWrite {
    public:
        PendingWrite(PendingWrite&&) noexcept = default;
        // None: the write taking another's place would start before the other is given up.
        PendingWrite& operator=(PendingWrite&&) = delete;
        ~PendingWrite();

        // The text being written.
        const DeckText& text() const { return text_; }

    private:
        friend class ConfigDocumentStore;
        struct Slot;
        PendingWrite() = default;
        void giveUp();

        DeckText text_;
        // What the writer made of it, which only the writer's thread touches.
        std::shared_ptr<Slot> slot_;
        std::shared_ptr<WriterThread> writer_;
    };
    // Starts writing `text` beside the deck file, always into a new file: no file that was ever
    // the deck is written again, so a reader holding one keeps reading a whole former text. The
    // writes share one name beside the deck: a pending write is placed or given up before the
    // next is started.
    PendingWrite startWrite(DeckText text);

    // A text that has taken the deck file's place.
    struct Placed {
        FileSystem::FileStatus status;
        // The file replaced had other names (hard links), which still lead to it, not to the deck.
        bool replacedHadOtherLinks = false;
    };
    using Placement = std::expected<Placed, FileError>;
    // A text on its way into the deck file's place (see startPlacing()): `placed` ends once the
    // writer has put it there or given up, `durable` once the folder's sync has made a placed
    // text last, within moments of the placing.
    struct Placing {
        QFuture<Placement> placed;
        QFuture<void> durable;
    };
    // Puts the text written by `pending` in the deck file's place on the writer thread, as soon
    // as it is flushed, while the file still holds `expected`: the file the new text replaces is
    // compared with it by its bytes, and a file saved by someone else at any time since is kept
    // (the error's code is then ECANCELED; EBUSY while another program holds the file open for
    // writing). The file replaced is removed; a refused text leaves nothing behind.
    Placing startPlacing(DeckText expected, PendingWrite pending);
    // After a placing of `text` over a file that held `replaced`: the baseline moves.
    void recordPlaced(const DeckText& replaced, DeckText text);

    // The names of the host's own files beside the deck: the new text before it takes the deck's
    // place, and the deck moved aside for a moment where the file system cannot exchange two files.
    // Each deck file has its own, so that two decks in one folder never meet.
    QString temporaryPath() const;
    // A host killed while an edit had the deck file moved aside (on a file system without the
    // exchanging rename) left the file missing: it goes back. Whatever else an edit of this
    // deck left beside it is removed. True when the deck went back.
    bool restoreLeftovers() const;

    // The folders to watch, each once: the config folder, the document's folder and the
    // folder of the file that writes go to.
    QStringList watchDirectories() const;

    // The file writes go to: the document, or the final destination of the chain of symbolic
    // links standing there (a relative destination is taken from its link's folder), with "."
    // and ".." removed. After `maxLinkSteps` links it gives up and returns the link it reached,
    // which writes then refuse (ELOOP).
    QString configFileForWrites() const;
    static constexpr int maxLinkSteps = 40;

    // The paths the deck is reached through, each with "." and ".." removed: the document,
    // then each link's destination on the way to the file writes go to (which is last).
    QStringList documentPaths() const;
    // Whether a change at `path` can change the deck's text: it is one of the document's
    // paths or a folder that holds one. Other files in the watched folders are not the deck.
    static bool concernsDocument(const QString& path, const QStringList& documentPaths);

private:
    static QStringList documentPathsOf(const QString& documentPath);
    // The file writes of the document at `documentPath` go to, in a folder made if missing.
    static std::expected<QString, FileError> targetForWrites(const QString& documentPath,
                                                             FileError::Operation operation);
    static QString temporaryPathBeside(const QString& target);
    // Writes and flushes `text` into a new file beside the document's file; not flushed, and
    // removed, when given up meanwhile.
    static std::expected<FileSystem::PreparedFile, FileError> prepareFile(const QString& documentPath,
                                                                          const TextPieces& text,
                                                                          const std::atomic<bool>& givenUp);
    // Accepts a replaced file that holds exactly `expected`, by its bytes (a status cannot tell:
    // see FileSystem::FileStatus). Notes in `otherLinks` a replaced file with other names.
    static FileSystem::ReplacedCheck replacedCheck(const DeckText& expected, bool& otherLinks);
    // Removes what an edit of the deck at `target` may have left beside it (see restoreLeftovers()).
    static void removeLeftoversBeside(const QString& target, const QString& temporary);

    QString homeDirectory_;
    std::optional<DeckText> baseline_;
    QString documentPath_;
    // Writes one pending text after another; its thread starts with the first.
    std::shared_ptr<WriterThread> writer_;
    // Compares the file with texts while the writer writes.
    std::shared_ptr<WriterThread> checker_;
};

}  // namespace corvane
