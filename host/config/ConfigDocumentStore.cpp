#include "host/config/ConfigDocumentStore.h"

#include "host/config/WriterThread.h"
#include "host/platform/files/FileSystem.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>

#include <algorithm>
#include <cerrno>
#include <future>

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
      writer_(std::make_shared<WriterThread>()) {
    documentPath_ = documentPath ? absolute(*documentPath) : configDirectory() + '/' + fromView(defaultFileName);
    ConfigError::nameDeckFile(documentPath_.toStdString(), homeDirectory_.toStdString());
}

QString ConfigDocumentStore::configDirectory() const {
    return QDir(homeDirectory_).filePath(fromView(configDirectoryName));
}

std::optional<QString> ConfigDocumentStore::applyLaunchOverride(const QStringList& arguments) {
    const qsizetype found = arguments.indexOf(fromView(launchOverrideArgument));
    if (found < 0 || found + 1 >= arguments.size()) return std::nullopt;
    const QString path = arguments[found + 1];
    switchDocument(path);
    return path;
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
    return *baseline_ == text || canonicallyEqual(*baseline_, text);
}

void ConfigDocumentStore::switchDocument(QString path) {
    documentPath_ = absolute(path);
    ConfigError::nameDeckFile(path.toStdString(), homeDirectory_.toStdString());
    baseline_.reset();
}

std::expected<void, FileError> ConfigDocumentStore::createIfAbsent(std::string_view text) const {
    if (auto written = writeAtomically(text, false); !written) return std::unexpected(written.error());
    return {};
}

std::expected<void, FileError> ConfigDocumentStore::write(std::string_view text) {
    const auto before = read();
    if (auto written = writeAtomically(text, true); !written) return std::unexpected(written.error());
    if (!baseline_ || (before && *before == *baseline_)) baseline_ = std::make_shared<const std::string>(text);
    return {};
}

std::expected<FileSystem::FileStatus, FileError> ConfigDocumentStore::writeReplacing(
    std::string_view expected, std::shared_ptr<const std::string> text) {
    return writeReplacing(expected, pendingWrite(std::move(text), std::launch::deferred));
}

ConfigDocumentStore::PendingWrite::~PendingWrite() {
    if (prepared_.valid()) prepared_.wait();
}

ConfigDocumentStore::PendingWrite ConfigDocumentStore::startWrite(std::shared_ptr<const std::string> text) {
    return pendingWrite(std::move(text), std::launch::async);
}

ConfigDocumentStore::PendingWrite ConfigDocumentStore::pendingWrite(std::shared_ptr<const std::string> text,
                                                                    std::launch launch) {
    PendingWrite pending;
    pending.text_ = std::move(text);
    // Where the text goes is found with the write, off the caller's thread: following the links
    // and making sure of the folder take a few calls to the file system.
    auto prepare = [documentPath = documentPath_, text = pending.text_] { return prepareFile(documentPath, *text); };
    if (launch == std::launch::deferred) {
        pending.prepared_ = std::async(std::launch::deferred, std::move(prepare));
    } else {
        pending.prepared_ = writer_->run(std::move(prepare));
    }
    return pending;
}

std::expected<FileSystem::PreparedFile, FileError> ConfigDocumentStore::prepareFile(const QString& documentPath,
                                                                                    std::string_view text) {
    const auto target = targetForWrites(documentPath, FileError::Operation::replace);
    if (!target) return std::unexpected(target.error());
    return FileSystem::prepareFile(*target, temporaryPathBeside(*target), text, FileSystem::WriteMode::replaceExisting);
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

bool ConfigDocumentStore::restoreMovedAside() const {
    const QString target = configFileForWrites();
    return FileSystem::putBackMovedAside(target, temporaryPathBeside(target));
}

QString ConfigDocumentStore::temporaryPathBeside(const QString& target) {
    return QFileInfo(target).path() + '/' + fromView(temporaryFileName);
}

std::expected<FileSystem::FileStatus, FileError> ConfigDocumentStore::writeReplacing(std::string_view expected,
                                                                                     PendingWrite pending) {
    auto prepared = pending.prepared_.get();
    if (!prepared) return std::unexpected(prepared.error());
    auto written = FileSystem::placeFile(std::move(*prepared), replacedCheck(expected));
    if (written) moveBaseline(expected, std::move(pending.text_));
    return written;
}

ConfigDocumentStore::Placing ConfigDocumentStore::startPlacing(std::shared_ptr<const std::string> expected,
                                                               PendingWrite pending) {
    // The writer thread places the text as soon as it has flushed it (usually the text is
    // checked before its flush ends), and goes straight on to sync the folder. Handing either
    // step back and forth between threads cost a wake-up each, and a thread that shares its core
    // with the caller waits until the caller sleeps.
    // The placing and the folder's sync end in QFutures, which the main thread awaits on its
    // event loop.
    Placing placing;
    placing.expected_ = expected;
    placing.text_ = std::move(pending.text_);
    placing.otherLinks_ = std::make_shared<std::atomic<bool>>(false);
    std::promise<std::expected<FileSystem::FileStatus, FileError>> status;
    placing.status_ = status.get_future();
    auto placed = std::make_shared<QPromise<void>>();
    placed->start();
    placing.placedSignal_ = placed->future();
    auto synced = std::make_shared<QPromise<void>>();
    synced->start();
    placing.durable_ = synced->future();
    writer_->run([prepared = std::move(pending.prepared_), check = replacedCheck(*expected, placing.otherLinks_),
                  expected, status = std::move(status), placed, synced]() mutable {
        // The text replaced (and the check that reads it) is let go before anyone hears of the
        // write, not kept by the work that tells it: once the edit is done, its memory is free.
        const auto letGo = [&] {
            check = {};
            expected.reset();
        };
        const auto tell = [&](std::expected<FileSystem::FileStatus, FileError> outcome) {
            status.set_value(std::move(outcome));
            placed->finish();
        };
        auto file = prepared.get();
        if (!file) {
            letGo();
            tell(std::unexpected(file.error()));
            synced->finish();
            return;
        }
        const QString target = file->targetPath();
        auto placedStatus = FileSystem::placeFile(std::move(*file), check, FileSystem::FolderSync::byCaller);
        letGo();
        const bool done = placedStatus.has_value();
        tell(std::move(placedStatus));
        if (done) FileSystem::syncFolderOf(target);
        synced->finish();
    });
    return placing;
}

std::expected<ConfigDocumentStore::PlacedWrite, FileError> ConfigDocumentStore::finishPlacing(Placing placing) {
    auto status = placing.status_.get();
    if (!status) return std::unexpected(status.error());
    moveBaseline(*placing.expected_, std::move(placing.text_));
    return PlacedWrite{*status, std::move(placing.durable_), placing.otherLinks_->load()};
}

FileSystem::ReplacedCheck ConfigDocumentStore::replacedCheck(std::string_view expected,
                                                             std::shared_ptr<std::atomic<bool>> otherLinks) {
    return [expected, otherLinks = std::move(otherLinks)](const FileSystem::ReplacedFile& replaced) {
        if (!replaced.holds(expected)) return false;
        if (otherLinks && replaced.status().links > 1) otherLinks->store(true);
        return true;
    };
}

void ConfigDocumentStore::moveBaseline(std::string_view replaced, std::shared_ptr<const std::string> text) {
    // The file held `replaced` right before: the baseline moves when that was the baseline.
    const bool heldBaseline = baseline_ && (baseline_->data() == replaced.data() ? baseline_->size() == replaced.size()
                                                                                 : *baseline_ == replaced);
    if (!baseline_ || heldBaseline) baseline_ = std::move(text);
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

std::expected<FileSystem::FileStatus, FileError> ConfigDocumentStore::writeAtomically(
    std::string_view text, bool replacingExisting, const FileSystem::ReplacedCheck& mayReplace) const {
    const auto target = targetForWrites(
        documentPath_, replacingExisting ? FileError::Operation::replace : FileError::Operation::create);
    if (!target) return std::unexpected(target.error());
    return FileSystem::writeAtomically(
        *target, temporaryPathBeside(*target), text,
        replacingExisting ? FileSystem::WriteMode::replaceExisting : FileSystem::WriteMode::createNew, std::nullopt,
        mayReplace);
}

}  // namespace corvane
