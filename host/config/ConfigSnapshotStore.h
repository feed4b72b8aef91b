#pragma once

#include "host/platform/files/FileError.h"
#include "host/platform/time/Clock.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// Backups of the deck file taken before a phone's edits are written: one per edit session
// and deck file, the newest `keep` of each deck file kept. Each deck file has its own folder,
// <stem>-<hash8> (the file's name without extension, and the first 8 hex digits of the
// SHA-256 of its standardized path); a backup is named buttons-<UTC stamp>-<session>.yaml.
// Which (session, file) pairs were backed up is remembered for the 64 pairs used last: phones
// edit in a few sessions at a time, and a session id is whatever a phone sends, so the memory
// of them stays bounded. A session forgotten that way is backed up once more when it returns.
// Backups and their folders are private to the user (0600 / 0700), a backup never readable by
// more than its deck file; folders that earlier versions made readable by everyone are narrowed
// with the next backup. The backups folder and the deck files' folders are the host's own: a
// symbolic link at either is refused (logged), never followed.
class ConfigSnapshotStore {
public:
    static constexpr std::size_t defaultKeep = 10;
    static constexpr std::size_t rememberedSessions = 64;

    // The folder is created with the first backup.
    ConfigSnapshotStore(QString backupsDirectory, std::size_t keep, const Clock& clock);

    const QString& backupsDirectory() const { return backupsDirectory_; }

    // Writes `text` as a backup of the deck file at `documentPath` unless this session already
    // has one of it; returns the backup's path, or nothing when none was needed. A failed
    // write records nothing, so the next call tries again; a failed pruning is reported after
    // the backup was written and recorded.
    std::expected<std::optional<QString>, FileError> snapshotIfNeeded(std::string_view sessionID,
                                                                      const QString& documentPath,
                                                                      std::string_view text);

    // The same in three steps, so that the backup (the whole deck, synced) is written off the
    // thread that uses the store, and its text made only when one is needed: pendingFor() tells
    // what backup a session still needs, write() writes it on any thread, and finish() records
    // what came of it.
    struct Pending {
        std::pair<QByteArray, QString> session;
        QString backupsDirectory;
        QString folderName;
        QString name;
        unsigned permissions;
        std::size_t keep;
    };
    struct Written {
        std::expected<QString, FileError> path;
        std::optional<FileError> pruneFailure;
    };
    std::optional<Pending> pendingFor(std::string_view sessionID, const QString& documentPath);
    // Whether the session has its backup of the deck file already: its edits write none.
    bool hasBackup(std::string_view sessionID, const QString& documentPath) const;
    static Written write(const Pending& backup, std::string_view text);
    std::expected<std::optional<QString>, FileError> finish(Pending backup, const Written& written);

private:
    std::pair<QByteArray, QString> sessionOf(std::string_view sessionID, const QString& documentPath) const;
    // <stem>-<hash8>, the name of the deck file's folder.
    QString sourceFolderName(const QString& standardizedPath) const;
    QString fileName(std::string_view sessionID) const;
    // Whether the pair was backed up; a pair found becomes the one used last.
    bool wasSnapshotted(const std::pair<QByteArray, QString>& pair);
    void remember(std::pair<QByteArray, QString> pair);

    QString backupsDirectory_;
    std::size_t keep_;
    const Clock& clock_;
    // (SHA-256 of the session id, standardized path), the one used last at the back.
    std::deque<std::pair<QByteArray, QString>> snapshotted_;
};

}  // namespace corvane
