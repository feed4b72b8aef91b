#pragma once

#include "host/config/ConfigError.h"
#include "host/platform/files/FileError.h"
#include "host/platform/files/FileSystem.h"

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class WriterThread;

// The deck file as a file: where it lives (".corvane/buttons.yaml" in the home folder, or a
// path given at launch), reading it, writing it atomically (also through symbolic links, to the
// final target, keeping every link), the baseline text that tells the host's own writes apart from outside
// edits, and the folders the file watcher observes. Holds no decoded deck and logs nothing.
// The deck file's owner (DeckFile) holds the one instance and makes every change of the file
// through it; others only read through it.
class ConfigDocumentStore {
public:
    static constexpr std::string_view configDirectoryName = ".corvane";
    static constexpr std::string_view defaultFileName = "buttons.yaml";
    static constexpr std::string_view temporaryFileName = ".buttons.yaml.tmp";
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
    std::optional<FileSystem::FileStatus> statusIfHolding(std::string_view text) const {
        return FileSystem::statusIfHolding(documentPath_, text);
    }
    // The deck file's status; none when there is no file.
    std::optional<FileSystem::FileStatus> status() const;

    void recordLoaded(std::string text) { baseline_ = std::make_shared<const std::string>(std::move(text)); }
    void recordLoaded(std::shared_ptr<const std::string> text) { baseline_ = std::move(text); }
    // True only when there is a baseline and it equals `text`, canonically equivalent Unicode
    // texts counting as equal.
    bool isBaseline(std::string_view text) const;
    // The text last loaded or written; none before.
    const std::shared_ptr<const std::string>& baseline() const { return baseline_; }

    // Makes another file the document; the baseline is cleared.
    void switchDocument(QString path);

    // A host killed while an edit had the deck file moved aside (on a file system without the
    // exchanging rename) left the file missing: it goes back. True when it did.
    bool restoreMovedAside() const;
    // Writes a new deck file, never replacing one that exists, even one created meanwhile;
    // then the error is FileError::alreadyExists().
    std::expected<void, FileError> createIfAbsent(std::string_view text) const;
    // Replaces the deck file atomically (keeping its permission bits) and moves the baseline:
    // it becomes the new text unless the file held something else than the baseline just
    // before (an outside edit that was never loaded), or could not be read.
    std::expected<void, FileError> write(std::string_view text);
    // Like write(), but only while the file still holds `expected`: the file that the new text
    // replaces is compared with it by its bytes, and a file saved by someone else at any time
    // since is kept (the error's code is then ECANCELED; EBUSY while another program holds the
    // file open for writing). Gives the status of the file written.
    std::expected<FileSystem::FileStatus, FileError> writeReplacing(std::string_view expected,
                                                                    std::shared_ptr<const std::string> text);

    // A text on its way to the deck file: written beside it and flushed on the store's writer
    // thread while the caller goes on, put in the file's place by writeReplacing. Dropped unplaced, it
    // waits for that thread and removes what it wrote.
    class PendingWrite {
    public:
        PendingWrite(PendingWrite&&) noexcept = default;
        PendingWrite& operator=(PendingWrite&&) noexcept = default;
        ~PendingWrite();

        // The text being written.
        const std::shared_ptr<const std::string>& text() const { return text_; }

    private:
        friend class ConfigDocumentStore;
        PendingWrite() = default;

        std::shared_ptr<const std::string> text_;
        std::future<std::expected<FileSystem::PreparedFile, FileError>> prepared_;
    };
    // Starts writing `text` for writeReplacing, always into a new file: no file that was ever
    // the deck is written again, so a reader holding one keeps reading a whole former text.
    PendingWrite startWrite(std::shared_ptr<const std::string> text);
    // writeReplacing with the text written by `pending`.
    std::expected<FileSystem::FileStatus, FileError> writeReplacing(std::string_view expected, PendingWrite pending);

    // A text that has taken the deck file's place, and the sync of the file's folder that makes
    // that lasting, running on the writer thread: the text is on disk for good once `durable`
    // has finished, which is within moments of the placing.
    struct PlacedWrite {
        FileSystem::FileStatus status;
        QFuture<void> durable;
        // The file replaced had other names (hard links), which still lead to it, not to the deck.
        bool replacedHadOtherLinks = false;
    };
    // A text on its way into the deck file's place (see startPlacing()).
    class Placing {
    public:
        Placing(Placing&&) noexcept = default;
        Placing& operator=(Placing&&) noexcept = default;
        ~Placing() = default;

        // Ends once the writer has put the text in the file's place or given up: then
        // finishPlacing() does not block.
        const QFuture<void>& placed() const { return placedSignal_; }

    private:
        friend class ConfigDocumentStore;
        Placing() = default;

        std::shared_ptr<const std::string> expected_;
        std::shared_ptr<const std::string> text_;
        std::future<std::expected<FileSystem::FileStatus, FileError>> status_;
        QFuture<void> placedSignal_;
        QFuture<void> durable_;
        std::shared_ptr<std::atomic<bool>> otherLinks_;
    };
    // writeReplacing with the text written by `pending`, placed on the writer thread as soon as
    // it is flushed: the caller goes on meanwhile, and hears of the outcome from
    // finishPlacing(). The writer then syncs the folder while what needs no disk is done. The
    // file the text replaces, which held `expected`, is removed.
    Placing startPlacing(std::shared_ptr<const std::string> expected, PendingWrite pending);
    // The outcome of the placing, once it is placed (blocking until then); the baseline moves
    // with a text that took the file's place.
    std::expected<PlacedWrite, FileError> finishPlacing(Placing placing);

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
    // Writes and flushes `text` into a new file beside the document's file.
    static std::expected<FileSystem::PreparedFile, FileError> prepareFile(const QString& documentPath,
                                                                          std::string_view text);
    // The text written on the writer thread (std::launch::async) or by writeReplacing (deferred).
    PendingWrite pendingWrite(std::shared_ptr<const std::string> text, std::launch launch);
    std::expected<FileSystem::FileStatus, FileError> writeAtomically(
        std::string_view text, bool replacingExisting, const FileSystem::ReplacedCheck& mayReplace = {}) const;
    // Accepts a replaced file that holds exactly `expected`, by its bytes (a status cannot tell:
    // see FileSystem::FileStatus). Notes in `otherLinks` a replaced file with other names.
    static FileSystem::ReplacedCheck replacedCheck(std::string_view expected,
                                                   std::shared_ptr<std::atomic<bool>> otherLinks = nullptr);
    // After a write of `text` over a file that held `replaced`.
    void moveBaseline(std::string_view replaced, std::shared_ptr<const std::string> text);

    QString homeDirectory_;
    std::shared_ptr<const std::string> baseline_;
    QString documentPath_;
    // Writes one pending text after another; its thread starts with the first.
    std::shared_ptr<WriterThread> writer_;
};

}  // namespace corvane
