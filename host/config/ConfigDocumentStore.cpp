#include "host/config/ConfigDocumentStore.h"

#include "host/config/WriterThread.h"
#include "host/platform/files/FileSystem.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>

namespace corvane {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString absolute(const QString& path) { return QDir::current().absoluteFilePath(path); }

QString standardized(const QString& path) { return QDir::cleanPath(absolute(path)); }

QString folderOf(const QString& path) { return QFileInfo(standardized(path)).path(); }

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool isPlainAscii(std::string_view text) { return std::ranges::all_of(text, isAscii); }

QString normalized(std::string_view text) { return fromView(text).normalized(QString::NormalizationForm_C); }

// Whether two texts are canonically equivalent, normalising only the part where they differ.
// An ASCII character never composes with, nor is reordered around, what stands before it, so
// a text splits before one into parts that normalise apart: the bytes both texts share up to
// such a character and from such a character on are left out.
bool canonicallyEqual(std::string_view first, std::string_view second) {
    const std::size_t shortest = std::min(first.size(), second.size());
    const std::size_t prefix = static_cast<std::size_t>(
        std::ranges::mismatch(first.substr(0, shortest), second.substr(0, shortest)).in1 - first.begin());
    std::size_t suffix = 0;
    while (suffix < shortest - prefix && first[first.size() - 1 - suffix] == second[second.size() - 1 - suffix]) {
        ++suffix;
    }
    // The differing part begins at an ASCII character both texts have there, or at the start.
    const auto splitsBefore = [](std::string_view text, std::size_t at) {
        return at == text.size() || isAscii(text[at]);
    };
    std::size_t start = prefix;
    while (start > 0 && !(splitsBefore(first, start) && splitsBefore(second, start))) --start;
    // The shared end begins at its first ASCII character.
    std::size_t kept = suffix;
    while (kept > 0 && !isAscii(first[first.size() - kept])) --kept;
    const std::string_view firstPart = first.substr(start, first.size() - kept - start);
    const std::string_view secondPart = second.substr(start, second.size() - kept - start);
    if (isPlainAscii(firstPart) && isPlainAscii(secondPart)) return firstPart == secondPart;
    return normalized(firstPart) == normalized(secondPart);
}

}  // namespace

ConfigDocumentStore::ConfigDocumentStore(std::optional<QString> documentPath, std::optional<QString> homeDirectory)
    : homeDirectory_(homeDirectory ? *homeDirectory : XdgLocations::homeDirectory()),
      writer_(std::make_shared<WriterThread>()),
      checker_(std::make_shared<WriterThread>()) {
    documentPath_ = documentPath ? absolute(*documentPath) : configDirectory() + '/' + fromView(defaultFileName);
    ConfigError::nameDeckFile(documentPath_.toStdString(), homeDirectory_.toStdString());
}

QString ConfigDocumentStore::configDirectory() const {
    return QDir(homeDirectory_).filePath(fromView(configDirectoryName));
}

namespace {

std::optional<QString> launchOverride(const QStringList& arguments) {
    const qsizetype found = arguments.indexOf(fromView(ConfigDocumentStore::launchOverrideArgument));
    if (found < 0 || found + 1 >= arguments.size()) return std::nullopt;
    return arguments[found + 1];
}

}  // namespace

std::optional<QString> ConfigDocumentStore::applyLaunchOverride(const QStringList& arguments) {
    const std::optional<QString> path = launchOverride(arguments);
    if (path) switchDocument(*path);
    return path;
}

QString ConfigDocumentStore::launchDocumentPath(const QStringList& arguments, const QString& homeDirectory) {
    if (const std::optional<QString> path = launchOverride(arguments)) return absolute(*path);
    return QDir(homeDirectory).filePath(fromView(configDirectoryName)) + '/' + fromView(defaultFileName);
}

std::expected<bool, ConfigError> ConfigDocumentStore::ensureConfigDirectory() const {
    const QString folder = configDirectory();
    if (FileSystem::exists(folder)) return false;
    if (auto created = FileSystem::createDirectories(folder); !created) {
        return std::unexpected(ConfigError::directoryCreationFailed(created.error().describe()));
    }
    return true;
}

bool ConfigDocumentStore::documentExists() const { return documentExists(documentPath_); }

bool ConfigDocumentStore::documentExists(const QString& path) { return FileSystem::exists(path); }

std::expected<std::string, FileError> ConfigDocumentStore::read() const { return FileSystem::readText(documentPath_); }

std::expected<FileSystem::ReadFile, FileError> ConfigDocumentStore::readWithStatus() const {
    return FileSystem::readTextAndStatus(documentPath_);
}

std::optional<FileSystem::FileStatus> ConfigDocumentStore::status() const { return FileSystem::status(documentPath_); }

std::optional<bool> ConfigDocumentStore::beingWrittenElsewhere() const {
    return FileSystem::openForWritingElsewhere(documentPath_);
}

bool ConfigDocumentStore::isBaseline(std::string_view text) const {
    if (!baseline_) return false;
    // Texts that differ in bytes are rare (a real outside save): only they are joined to be told
    // apart canonically.
    return *baseline_ == text || canonicallyEqual(*baseline_->contiguous(), text);
}

void ConfigDocumentStore::switchDocument(QString path) {
    documentPath_ = absolute(path);
    ConfigError::nameDeckFile(path.toStdString(), homeDirectory_.toStdString());
    baseline_.reset();
}

std::expected<void, FileError> ConfigDocumentStore::createIfAbsent(std::string_view text) const {
    const auto target = targetForWrites(documentPath_, FileError::Operation::create);
    if (!target) return std::unexpected(target.error());
    auto written =
        FileSystem::writeAtomically(*target, temporaryPathBeside(*target), text, FileSystem::WriteMode::createNew);
    if (!written) return std::unexpected(written.error());
    return {};
}

// What the writer made of a pending text. Only the writer's thread reads or writes `prepared`;
// `givenUp` is set by whoever drops the pending write.
struct ConfigDocumentStore::PendingWrite::Slot {
    std::atomic<bool> givenUp{false};
    std::optional<std::expected<FileSystem::PreparedFile, FileError>> prepared;
};

ConfigDocumentStore::PendingWrite::~PendingWrite() { giveUp(); }

void ConfigDocumentStore::PendingWrite::giveUp() {
    if (!slot_) return;
    // Nobody waits for the flush of a text that will never be placed: the writer skips it if it
    // has not begun, and removes the file on its own thread once it has written it.
    slot_->givenUp = true;
    writer_->run([slot = std::move(slot_)] { slot->prepared.reset(); });
}

ConfigDocumentStore::PendingWrite ConfigDocumentStore::startWrite(DeckText text) {
    PendingWrite pending;
    pending.text_ = std::move(text);
    pending.slot_ = std::make_shared<PendingWrite::Slot>();
    pending.writer_ = writer_;
    // Where the text goes is found with the write, off the caller's thread: following the links
    // and making sure of the folder take a few calls to the file system.
    writer_->run([documentPath = documentPath_, text = pending.text_, slot = pending.slot_] {
        if (!slot->givenUp) slot->prepared = prepareFile(documentPath, TextPieces(text.pieces()), slot->givenUp);
    });
    return pending;
}

std::expected<FileSystem::PreparedFile, FileError> ConfigDocumentStore::prepareFile(const QString& documentPath,
                                                                                    const TextPieces& text,
                                                                                    const std::atomic<bool>& givenUp) {
    const auto target = targetForWrites(documentPath, FileError::Operation::replace);
    if (!target) return std::unexpected(target.error());
    return FileSystem::prepareFile(*target, temporaryPathBeside(*target), text, FileSystem::WriteMode::replaceExisting,
                                   std::nullopt, &givenUp);
}

std::expected<QString, FileError> ConfigDocumentStore::targetForWrites(const QString& documentPath,
                                                                       FileError::Operation operation) {
    const QString target = documentPathsOf(documentPath).back();
    // A chain of links too long to follow (or a loop): writing would replace one of its links.
    if (FileSystem::symbolicLinkDestination(target)) return std::unexpected(FileError{operation, target, ELOOP});
    if (auto created = FileSystem::createDirectories(QFileInfo(target).path()); !created) {
        return std::unexpected(created.error());
    }
    return target;
}

QString ConfigDocumentStore::temporaryPath() const { return temporaryPathBeside(configFileForWrites()); }

QString ConfigDocumentStore::temporaryPathBeside(const QString& target) {
    const QFileInfo file(target);
    return file.path() + "/." + file.fileName() + ".tmp";
}

bool ConfigDocumentStore::restoreLeftovers() const {
    const QString target = configFileForWrites();
    const QString temporary = temporaryPathBeside(target);
    const bool restored = FileSystem::putBackMovedAside(target, temporary);
    removeLeftoversBeside(target, temporary);
    return restored;
}

void ConfigDocumentStore::removeLeftoversBeside(const QString& target, const QString& temporary) {
    // The new text of an edit that never took the deck's place; and, once the deck's name stands
    // again, a deck moved aside that a save superseded.
    (void)FileSystem::removeFile(temporary);
    if (FileSystem::exists(target)) (void)FileSystem::removeFile(FileSystem::movedAsidePath(temporary));
}

ConfigDocumentStore::Placing ConfigDocumentStore::startPlacing(DeckText expected, PendingWrite pending) {
    // The writer thread places the text as soon as it has flushed it (usually the text is
    // checked before its flush ends), and goes straight on to sync the folder: handing either
    // step back and forth between threads cost a wake-up each.
    auto placedPromise = std::make_shared<QPromise<Placement>>();
    placedPromise->start();
    auto syncedPromise = std::make_shared<QPromise<void>>();
    syncedPromise->start();
    Placing placing{placedPromise->future(), syncedPromise->future()};
    writer_->run([slot = std::exchange(pending.slot_, nullptr), expected = std::move(expected),
                  placed = std::move(placedPromise), synced = std::move(syncedPromise),
                  documentPath = documentPath_]() mutable {
        const auto tell = [&](Placement outcome) {
            placed->addResult(std::move(outcome));
            placed->finish();
        };
        std::optional<std::expected<FileSystem::PreparedFile, FileError>> prepared = std::move(slot->prepared);
        slot.reset();
        if (!prepared || !*prepared) {
            tell(std::unexpected(prepared ? prepared->error() : FileError{FileError::Operation::write, {}, EIO}));
            // A write that failed half way (a full disk) may have left its file.
            const QString target = documentPathsOf(documentPath).back();
            removeLeftoversBeside(target, temporaryPathBeside(target));
            synced->finish();
            return;
        }
        const QString target = (*prepared)->targetPath();
        const QString temporary = temporaryPathBeside(target);
        bool otherLinks = false;
        auto placedStatus = FileSystem::placeFile(std::move(**prepared), replacedCheck(expected, otherLinks),
                                                  FileSystem::FolderSync::byCaller);
        // The text replaced is let go before anyone hears of the write, not kept by the work that
        // tells it: once the edit is done, its memory is free.
        expected = DeckText();
        if (!placedStatus) {
            tell(std::unexpected(placedStatus.error()));
            removeLeftoversBeside(target, temporary);
        } else {
            tell(Placed{*placedStatus, otherLinks});
            FileSystem::syncFolderOf(target);
        }
        synced->finish();
    });
    return placing;
}

QFuture<std::optional<FileSystem::FileStatus>> ConfigDocumentStore::checkHolding(DeckText text) const {
    return checker_->run([path = documentPath_, text = std::move(text)] {
        return FileSystem::statusIfHolding(path, TextPieces(text.pieces()));
    });
}

void ConfigDocumentStore::recordPlaced(const DeckText& replaced, DeckText text) {
    // The file held `replaced` right before: the baseline moves when that was the baseline.
    const bool heldBaseline = baseline_ && (baseline_->isSameAs(replaced) || *baseline_ == replaced);
    if (!baseline_ || heldBaseline) baseline_ = std::move(text);
}

FileSystem::ReplacedCheck ConfigDocumentStore::replacedCheck(const DeckText& expected, bool& otherLinks) {
    return [expected, pieces = TextPieces(expected.pieces()), &otherLinks](const FileSystem::ReplacedFile& replaced) {
        if (!replaced.holds(pieces)) return false;
        if (replaced.status().links > 1) otherLinks = true;
        return true;
    };
}

QStringList ConfigDocumentStore::watchDirectories() const {
    QStringList folders;
    for (const QString& folder :
         {standardized(configDirectory()), folderOf(documentPath_), folderOf(configFileForWrites())}) {
        if (!folders.contains(folder)) folders.push_back(folder);
    }
    return folders;
}

QString ConfigDocumentStore::configFileForWrites() const { return documentPaths().back(); }

QStringList ConfigDocumentStore::documentPaths() const { return documentPathsOf(documentPath_); }

QStringList ConfigDocumentStore::documentPathsOf(const QString& documentPath) {
    QStringList paths{standardized(documentPath)};
    for (int step = 0; step < maxLinkSteps; ++step) {
        const QString& path = paths.back();
        const std::optional<QString> destination = FileSystem::symbolicLinkDestination(path);
        if (!destination) break;
        paths.push_back(QDir::isAbsolutePath(*destination)
                            ? QDir::cleanPath(*destination)
                            : QDir::cleanPath(QFileInfo(path).path() + '/' + *destination));
    }
    return paths;
}

bool ConfigDocumentStore::concernsDocument(const QString& path, const QStringList& documentPaths) {
    const QString folder = path.endsWith('/') ? path : path + '/';
    return std::ranges::any_of(documentPaths, [&](const QString& documentPath) {
        return documentPath == path || documentPath.startsWith(folder);
    });
}

}  // namespace corvane
