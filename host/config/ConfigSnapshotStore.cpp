/*
 * Writes a deck's text to a backup file once per pair of session and document, and keeps a limited
 * number of backups per document. A snapshot has three steps: `pendingFor` decides whether one is
 * due and gathers what the write needs, `write` does the disk work from that bundle without
 * touching the store's members, and `finish` remembers the pair. The order matters: a pair is
 * remembered only after its file was written, so a failed write is tried again at the next call.
 * The list of pairs lives in memory and is bounded, the least recently used first.
 */
#include "host/config/ConfigSnapshotStore.h"

#include "host/platform/files/FileSystem.h"
#include "host/platform/files/PrivateFolder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <ctime>

namespace corvane {

namespace {

constexpr std::size_t sessionCharacters = 8;
constexpr qsizetype hashCharacters = 8;
// `fileName` builds names with this prefix and suffix, and `prune` recognises backups by them;
// other files in the folder are neither counted nor removed.
const QString backupPrefix = QStringLiteral("buttons-");
const QString backupSuffix = QStringLiteral(".yaml");

// Leaves out dots and slashes, so a session ID cannot put a path separator into a backup's name.
bool isKeptSessionCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The file name without its last extension; a name whose only dot leads it has none.
QString stem(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

// yyyyMMdd'T'HHmmss'Z' in UTC.
QString utcStamp(Clock::WallTime now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    // Fixed width with the largest unit first, such as 20250102T030405Z, so that sorting names as
    // text sorts them by time, which `prune` needs.
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return QString::fromLatin1(text, static_cast<qsizetype>(length));
}

// Removes all but the newest `keep` backups in the folder.
std::expected<void, FileError> prune(const PrivateFolder& folder, std::size_t keep) {
    auto names = folder.entryNames();
    if (!names) return std::unexpected(names.error());
    QStringList backups;
    for (const QString& name : *names) {
        if (name.startsWith(backupPrefix) && name.endsWith(backupSuffix)) backups.push_back(name);
    }
    // Descending, so the newest come first: with `keep` 2 and three backups, only index 2 is
    // removed. Within one second the session characters decide the order.
    std::ranges::sort(backups, std::greater<>());
    for (qsizetype i = static_cast<qsizetype>(keep); i < backups.size(); ++i) {
        if (auto removed = folder.remove(backups[i]); !removed) return removed;
    }
    return {};
}

}  // namespace

ConfigSnapshotStore::ConfigSnapshotStore(QString backupsDirectory, std::size_t keep, const Clock& clock)
    : backupsDirectory_(std::move(backupsDirectory)), keep_(keep), clock_(clock) {}

std::expected<std::optional<QString>, FileError> ConfigSnapshotStore::snapshotIfNeeded(std::string_view sessionID,
                                                                                       const QString& documentPath,
                                                                                       std::string_view text) {
    std::optional<Pending> backup = pendingFor(sessionID, documentPath);
    // An empty optional is a success: this session already has its backup of the document.
    if (!backup) return std::nullopt;
    const Written written = write(*backup, text);
    return finish(std::move(*backup), written);
}

// The whole ID is hashed, so sessions that share their first eight characters stay distinct. The
// path is made absolute and cleaned as text only; a link and its target count as two documents.
std::pair<QByteArray, QString> ConfigSnapshotStore::sessionOf(std::string_view sessionID,
                                                              const QString& documentPath) const {
    return {QCryptographicHash::hash(QByteArrayView(sessionID.data(), static_cast<qsizetype>(sessionID.size())),
                                     QCryptographicHash::Sha256),
            QDir::cleanPath(QDir::current().absoluteFilePath(documentPath))};
}

std::optional<ConfigSnapshotStore::Pending> ConfigSnapshotStore::pendingFor(std::string_view sessionID,
                                                                            const QString& documentPath) {
    auto session = sessionOf(sessionID, documentPath);
    if (wasSnapshotted(session)) return std::nullopt;
    // Private, and never readable by more than the deck itself.
    const unsigned permissions =
        FileSystem::privateFileMode & FileSystem::permissionBits(documentPath).value_or(FileSystem::privateFileMode);
    // Must come before the session is moved into the result below.
    QString folderName = sourceFolderName(session.second);
    return Pending{.session = std::move(session),
                   .backupsDirectory = backupsDirectory_,
                   .folderName = std::move(folderName),
                   .name = fileName(sessionID),
                   .permissions = permissions,
                   .keep = keep_};
}

// Asks the remembered pairs, not the disk, and unlike `wasSnapshotted` leaves their order alone.
bool ConfigSnapshotStore::hasBackup(std::string_view sessionID, const QString& documentPath) const {
    return std::ranges::find(snapshotted_, sessionOf(sessionID, documentPath)) != snapshotted_.end();
}

ConfigSnapshotStore::Written ConfigSnapshotStore::write(const Pending& backup, std::string_view text) {
    // The backups folder and each deck file's folder are the host's own: neither is followed
    // when it is a link, and both are private.
    const QFileInfo backups(backup.backupsDirectory);
    auto root = PrivateFolder::open(backups.path(), backups.fileName());
    if (!root) return {std::unexpected(root.error()), std::nullopt};
    auto folder = root->folder(backup.folderName);
    if (!folder) return {std::unexpected(folder.error()), std::nullopt};
    if (auto written = folder->writeAtomically(backup.name, text, {.permissions = backup.permissions}); !written) {
        return {std::unexpected(written.error()), std::nullopt};
    }
    Written written{folder->filePath(backup.name), std::nullopt};
    // Runs after the write, so the new file counts among those kept. A failure is reported beside
    // the path, since the backup exists.
    if (auto pruned = prune(*folder, backup.keep); !pruned) written.pruneFailure = pruned.error();
    return written;
}

std::expected<std::optional<QString>, FileError> ConfigSnapshotStore::finish(Pending backup, const Written& written) {
    if (!written.path) return std::unexpected(written.path.error());
    // Comes before the prune failure is returned: the caller gets that error, but the next call
    // does not write a second backup.
    remember(std::move(backup.session));
    if (written.pruneFailure) return std::unexpected(*written.pruneFailure);
    return *written.path;
}

bool ConfigSnapshotStore::wasSnapshotted(const std::pair<QByteArray, QString>& pair) {
    const auto found = std::ranges::find(snapshotted_, pair);
    if (found == snapshotted_.end()) return false;
    // Moves the pair to the recent end: finding A in A, B, C leaves B, C, A.
    std::rotate(found, std::next(found), snapshotted_.end());
    return true;
}

void ConfigSnapshotStore::remember(std::pair<QByteArray, QString> pair) {
    snapshotted_.push_back(std::move(pair));
    // A dropped pair counts as new and is backed up again at its next snapshot.
    if (snapshotted_.size() > rememberedSessions) snapshotted_.pop_front();
}

// The path's digest separates decks of the same name in different folders, so pruning one never
// removes the other's backups.
QString ConfigSnapshotStore::sourceFolderName(const QString& standardizedPath) const {
    const QByteArray digest = QCryptographicHash::hash(standardizedPath.toUtf8(), QCryptographicHash::Sha256).toHex();
    return stem(standardizedPath) + '-' + QString::fromLatin1(digest.left(hashCharacters));
}

QString ConfigSnapshotStore::fileName(std::string_view sessionID) const {
    std::string kept;
    for (char c : sessionID) {
        // Counts kept characters, not those read: "ab/cd:12345" gives "abcd1234". An ID with none
        // leaves that part empty.
        if (kept.size() == sessionCharacters) break;
        if (isKeptSessionCharacter(c)) kept.push_back(c);
    }
    return backupPrefix + utcStamp(clock_.wallNow()) + '-' + QString::fromLatin1(kept) + backupSuffix;
}

}  // namespace corvane
