#include "host/platform/files/FileSystem.h"

#include "core/model/CommonPrefix.h"
#include "core/yaml/UTF8.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace corvane::FileSystem {

namespace {

std::unexpected<FileError> failure(FileError::Operation operation, const QString& path, int code = errno) {
    return std::unexpected(FileError{operation, path, code});
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes all of `bytes` at `offset`.
bool writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// Offers the whole huge pages inside a large buffer that is about to be filled: a large deck
// read into plain pages takes a page fault per 4 KiB, which costs several times the read.
void offerHugePages(char* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} * 1024 * 1024;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(hugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a hint only
}

// Appends the rest of the open file to `bytes`, reading straight into it; false (with errno)
// when a read fails.
bool readAll(int fd, const struct stat& status, std::string& bytes) {
    // The buffer grows uncleared, the reads fill it: clearing a large deck's buffer first cost
    // more than reading the file.
    std::size_t capacity = bytes.size() + static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1;
    for (;;) {
        bool failed = false;
        bool ended = false;
        bytes.resize_and_overwrite(capacity, [&, filled = bytes.size()](char* data, std::size_t size) {
            std::size_t at = filled;
            offerHugePages(data + at, size - at);
            while (at < size && !failed && !ended) {
                const ssize_t got = ::read(fd, data + at, size - at);
                if (got < 0) failed = errno != EINTR;
                else if (got == 0) ended = true;
                else at += static_cast<std::size_t>(got);
            }
            return at;
        });
        if (failed) return false;
        if (ended) return true;
        capacity = capacity * 2 + 65536;
    }
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The status, settled when the file's last change lies before the current tick of the clock
// that stamps files: any later change gets a later time.
FileStatus statusOf(const struct stat& status) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const FileStatus result{status.st_dev,
                            status.st_ino,
                            static_cast<std::int64_t>(status.st_size),
                            nanoseconds(status.st_mtim),
                            nanoseconds(status.st_ctim),
                            false};
    return {result.device,   result.inode,   result.size,
            result.modified, result.changed, result.changed < nanoseconds(now) && result.modified < nanoseconds(now)};
}

// Renames without ever replacing what stands at the target. Some file systems lack the
// kernel's no-replace rename; a hard link fails on an existing target in the same way.
int renameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

// Makes a finished rename durable; a failure here loses nothing that was written.
void syncFolderOfNative(const QByteArray& path) {
    const QByteArray folder = native(QFileInfo(QFile::decodeName(path)).absolutePath());
    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) ::fsync(directory.get());
}

std::atomic<const ReplaceInterleaving::Step*> interleavingStep{nullptr};

void interleave(ReplaceInterleaving::Point point, const QString& targetPath) {
    if (const ReplaceInterleaving::Step* step = interleavingStep.load()) (*step)(point, targetPath);
}

// Which file a directory entry names, without following a link.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// The file a conditional replace took the place of, standing at `path` now; its bytes are
// read when first asked for.
class ReplacedAt final : public ReplacedFile {
public:
    ReplacedAt(const QByteArray& path, const struct stat& status) : path_(path), status_(statusOf(status)) {}
    ReplacedAt(const QByteArray& path, const FileStatus& status) : path_(path), status_(status) {}

    const FileStatus& status() const override { return status_; }
    const std::optional<std::string>& bytes() const override;

private:
    QByteArray path_;
    FileStatus status_;
    mutable std::optional<std::optional<std::string>> bytes_;
};

// The bytes of the regular file at `path`; none for anything else (a link, a folder, a
// missing file) or when it cannot be read.
std::optional<std::string> regularFileBytes(const QByteArray& path) {
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string bytes;
    if (!readAll(file.get(), status, bytes)) return std::nullopt;
    return bytes;
}

const std::optional<std::string>& ReplacedAt::bytes() const {
    if (!bytes_) bytes_ = regularFileBytes(path_);
    return *bytes_;
}

// The replaced file standing at `path`, if it is a regular file.
std::optional<ReplacedAt> replacedAt(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return ReplacedAt(path, status);
}

// The file an exchange moved from the target to `path`, given the target's status taken just
// before the exchange. The exchange stamps the change time of the file it moves, and only that:
// while the file is the one stated then, with its size and modification time, it holds what
// it held then (a write in between would have given it a later modification time than a
// settled status's), and the status before the exchange is the one to check.
std::optional<ReplacedAt> exchangedAt(const QByteArray& path, const std::optional<struct stat>& beforeExchange) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (beforeExchange && S_ISREG(beforeExchange->st_mode) && status.st_dev == beforeExchange->st_dev &&
        status.st_ino == beforeExchange->st_ino && status.st_size == beforeExchange->st_size &&
        nanoseconds(status.st_mtim) == nanoseconds(beforeExchange->st_mtim)) {
        return ReplacedAt(path, statusOf(*beforeExchange));
    }
    return ReplacedAt(path, status);
}

int tradePlaces(const QByteArray& first, const QByteArray& second) {
    return ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE);
}

bool exchangeIsUnsupported(int code) { return code == EINVAL || code == ENOSYS || code == ENOTSUP; }

// After an exchange whose check failed, the file it replaced stands at `temporary`: it goes back
// to the target. A save that replaced the new file meanwhile comes back to `temporary` instead
// of the new file; it is newer than the one just put back, so the two trade places again, until
// what comes back is what the previous exchange put at the target. What is left at `temporary`
// is then older than the target and is removed. Whatever goes wrong on the way, no save is
// removed that the target does not supersede.
void putBack(const QByteArray& target, const QByteArray& temporary, const FileIdentity& written) {
    constexpr int maxExchanges = 16;
    std::optional<FileIdentity> placedBefore = written;
    for (int attempt = 0; attempt < maxExchanges; ++attempt) {
        const std::optional<FileIdentity> placing = identityOf(temporary);
        if (tradePlaces(temporary, target) != 0) {
            // The target was removed: what is held here goes back, unless a new file stands there.
            if (errno == ENOENT && renameWithoutReplacing(temporary.constData(), target.constData()) != 0 &&
                errno == EEXIST) {
                ::unlink(temporary.constData());
            }
            return;
        }
        if (identityOf(temporary) == placedBefore) {
            ::unlink(temporary.constData());
            return;
        }
        placedBefore = placing;
    }
}

// Removes the file that a replace moved to `path`. Freeing a large file's blocks takes
// milliseconds that nobody needs to wait for: the file is held open while its name goes, and
// let go on a worker thread.
void removeReplaced(const QByteArray& path) {
    const int held = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::unlink(path.constData());
    if (held >= 0) QThreadPool::globalInstance()->start([held] { ::close(held); });
}

// Puts the written file at `temporary` in the target's place when `mayReplace` accepts the file
// that stood there; otherwise, or on failure, removes it again and leaves the target as it was.
// The file replaced is removed, or left at `temporary` when `keepReplaced`: then its status as
// the check saw it comes back (none when the file system could not trade places).
std::expected<std::optional<FileStatus>, FileError> replaceChecked(const QString& targetPath,
                                                                   const QByteArray& temporary,
                                                                   const FileIdentity& written,
                                                                   const ReplacedCheck& mayReplace, bool keepReplaced) {
    const QByteArray target = native(targetPath);
    const auto discard = [&](int code) {
        ::unlink(temporary.constData());
        return failure(FileError::Operation::replace, targetPath, code);
    };
    interleave(ReplaceInterleaving::Point::beforeReplace, targetPath);
    std::optional<struct stat> beforeExchange;
    if (struct stat status{}; ::lstat(target.constData(), &status) == 0) beforeExchange = status;
    if (tradePlaces(temporary, target) != 0) {
        if (errno == ENOENT) return discard(ECANCELED);
        if (!exchangeIsUnsupported(errno)) return discard(errno);
        // Without the exchange the check looks at the target just before the rename.
        const std::optional<ReplacedAt> current = replacedAt(target);
        if (!current || !mayReplace(*current)) return discard(ECANCELED);
        if (::rename(temporary.constData(), target.constData()) != 0) return discard(errno);
        return std::nullopt;
    }
    interleave(ReplaceInterleaving::Point::afterReplace, targetPath);
    // The file that stood at the target now stands at the temporary path.
    const std::optional<ReplacedAt> replaced = exchangedAt(temporary, beforeExchange);
    if (!replaced || !mayReplace(*replaced)) {
        putBack(target, temporary, written);
        return failure(FileError::Operation::replace, targetPath, ECANCELED);
    }
    if (keepReplaced) return replaced->status();
    removeReplaced(temporary);
    return std::nullopt;
}

}  // namespace

bool exists(const QString& path) {
    struct stat status {};
    return ::stat(native(path).constData(), &status) == 0;
}

std::optional<unsigned> permissionBits(const QString& path) {
    struct stat status {};
    if (::stat(native(path).constData(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

std::expected<std::string, FileError> readText(const QString& path) {
    FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return failure(FileError::Operation::read, path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return failure(FileError::Operation::read, path);
    if (S_ISDIR(status.st_mode)) return failure(FileError::Operation::read, path, EISDIR);

    std::string text;
    if (!readAll(file.get(), status, text)) return failure(FileError::Operation::read, path);
    if (!UTF8::isWellFormed(text)) {
        return failure(FileError::Operation::read, path, EILSEQ);
    }
    return text;
}

std::expected<ReadFile, FileError> readTextAndStatus(const QString& path) {
    FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return failure(FileError::Operation::read, path);
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) return failure(FileError::Operation::read, path);
    if (S_ISDIR(before.st_mode)) return failure(FileError::Operation::read, path, EISDIR);

    ReadFile read;
    if (!readAll(file.get(), before, read.text)) return failure(FileError::Operation::read, path);
    struct stat after {};
    if (::fstat(file.get(), &after) != 0) return failure(FileError::Operation::read, path);
    if (!UTF8::isWellFormed(read.text)) {
        return failure(FileError::Operation::read, path, EILSEQ);
    }
    read.status = statusOf(after);
    // A change during the read leaves bytes of either version: only a read again can tell.
    if (nanoseconds(before.st_ctim) != nanoseconds(after.st_ctim) || before.st_size != after.st_size ||
        static_cast<std::int64_t>(read.text.size()) != read.status.size) {
        read.status.settled = false;
    }
    return read;
}

std::optional<FileStatus> statusIfHolding(const QString& path, std::string_view text) {
    FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    struct stat before {};
    if (::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size != static_cast<off_t>(text.size())) {
        return std::nullopt;
    }
    constexpr std::size_t pieceSize = 64 * 1024;
    const auto piece = std::make_unique<char[]>(pieceSize);
    std::size_t compared = 0;
    for (;;) {
        const ssize_t read = ::read(file.get(), piece.get(), pieceSize);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        const auto size = static_cast<std::size_t>(read);
        if (size > text.size() - compared || std::memcmp(piece.get(), text.data() + compared, size) != 0) {
            return std::nullopt;
        }
        compared += size;
    }
    struct stat after {};
    if (compared != text.size() || ::fstat(file.get(), &after) != 0) return std::nullopt;
    FileStatus status = statusOf(after);
    // A change during the read leaves bytes of either version: only a read again can tell.
    if (nanoseconds(before.st_ctim) != nanoseconds(after.st_ctim) || before.st_size != after.st_size) {
        status.settled = false;
    }
    return status;
}

std::optional<FileStatus> status(const QString& path) {
    struct stat status {};
    if (::stat(native(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return statusOf(status);
}

std::expected<void, FileError> createDirectories(const QString& path) {
    const QString cleaned = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // From the deepest folder that exists down to `path`, each made private.
    QStringList missing;
    for (QString folder = cleaned; !exists(folder); folder = QFileInfo(folder).path()) {
        if (missing.contains(folder)) break;  // the root
        missing.push_front(folder);
    }
    for (const QString& folder : missing) {
        if (::mkdir(native(folder).constData(), privateFolderMode) != 0 && errno != EEXIST) {
            return failure(FileError::Operation::createFolder, path);
        }
    }
    struct stat status {};
    if (::stat(native(cleaned).constData(), &status) != 0) return failure(FileError::Operation::createFolder, path);
    if (!S_ISDIR(status.st_mode)) return failure(FileError::Operation::createFolder, path, ENOTDIR);
    return {};
}

std::expected<void, FileError> createPrivateDirectories(const QString& path, const QString& base) {
    if (auto created = createDirectories(path); !created) return created;
    const QString root = QDir::cleanPath(QDir::current().absoluteFilePath(base));
    for (QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(path)); folder.startsWith(root + '/');
         folder = QFileInfo(folder).path()) {
        if (auto narrowed = makePrivate(folder); !narrowed) return narrowed;
    }
    return {};
}

std::expected<void, FileError> makePrivate(const QString& path) {
    const QByteArray name = native(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) {
        if (errno == ENOENT) return {};
        return failure(FileError::Operation::write, path);
    }
    if (S_ISLNK(status.st_mode) || (status.st_mode & 077) == 0) return {};
    if (::chmod(name.constData(), status.st_mode & 07700) != 0) return failure(FileError::Operation::write, path);
    return {};
}

SpareFile::SpareFile(QByteArray path, FileDescriptor fd, const struct stat& status)
    : path_(std::move(path)), fd_(std::move(fd)), status_(status) {}

SpareFile::SpareFile(SpareFile&& other) noexcept = default;

SpareFile& SpareFile::operator=(SpareFile&& other) noexcept {
    if (this == &other) return *this;
    remove();
    path_ = std::move(other.path_);
    fd_ = std::move(other.fd_);
    status_ = other.status_;
    return *this;
}

SpareFile::~SpareFile() { remove(); }

std::optional<SpareFile> SpareFile::open(const QByteArray& path, const FileStatus& checked) {
    FileDescriptor fd(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        status.st_uid != ::geteuid() || status.st_dev != checked.device || status.st_ino != checked.inode ||
        static_cast<std::int64_t>(status.st_size) != checked.size || nanoseconds(status.st_mtim) != checked.modified) {
        return std::nullopt;
    }
    return SpareFile(path, std::move(fd), status);
}

bool SpareFile::isIntact(const QByteArray& path) const {
    struct stat named {};
    struct stat held {};
    return fd_.valid() && path == path_ && ::lstat(path.constData(), &named) == 0 && named.st_dev == status_.st_dev &&
           named.st_ino == status_.st_ino && ::fstat(fd_.get(), &held) == 0 && held.st_nlink == 1 &&
           held.st_size == status_.st_size && nanoseconds(held.st_mtim) == nanoseconds(status_.st_mtim) &&
           nanoseconds(held.st_ctim) == nanoseconds(status_.st_ctim);
}

void SpareFile::remove() {
    if (!fd_.valid()) return;
    // Only while its name still leads to it: another file may stand there by now.
    if (std::optional<FileIdentity> named = identityOf(path_);
        named && *named == FileIdentity{status_.st_dev, status_.st_ino}) {
        ::unlink(path_.constData());
    }
    fd_.close();
}

PreparedFile::PreparedFile(QString targetPath, QString temporaryPath, WriteMode mode, FileDescriptor fd)
    : targetPath_(std::move(targetPath)), temporaryPath_(std::move(temporaryPath)), mode_(mode), fd_(std::move(fd)) {}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept = default;

PreparedFile& PreparedFile::operator=(PreparedFile&& other) noexcept {
    if (this == &other) return *this;
    discard();
    targetPath_ = std::move(other.targetPath_);
    temporaryPath_ = std::move(other.temporaryPath_);
    mode_ = other.mode_;
    fd_ = std::move(other.fd_);
    size_ = other.size_;
    written_ = other.written_;
    flushed_ = other.flushed_;
    return *this;
}

PreparedFile::~PreparedFile() { discard(); }

void PreparedFile::discard() {
    if (!fd_.valid()) return;
    ::unlink(native(temporaryPath_).constData());
    fd_.close();
}

std::expected<PreparedFile, FileError> prepareFile(const QString& targetPath, const QString& temporaryPath,
                                                   std::string_view bytes, WriteMode mode,
                                                   std::optional<unsigned> permissions) {
    const QByteArray target = native(targetPath);
    const QByteArray temporary = native(temporaryPath);

    // A leftover from a crash, or a link planted there, must not receive the text.
    if (::unlink(temporary.constData()) != 0 && errno != ENOENT) {
        return failure(FileError::Operation::write, temporaryPath);
    }
    unsigned bits = permissions.value_or(privateFileMode);
    struct stat existing {};
    if (!permissions && mode == WriteMode::replaceExisting && ::stat(target.constData(), &existing) == 0) {
        bits = existing.st_mode & 07777;
    }

    FileDescriptor created(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!created.valid()) return failure(FileError::Operation::write, temporaryPath);
    const int fd = created.get();
    PreparedFile prepared(targetPath, temporaryPath, mode, std::move(created));
    prepared.size_ = bytes.size();
    auto discard = [&](FileError::Operation operation, const QString& path) {
        const int code = errno;
        prepared.discard();
        return failure(operation, path, code);
    };
    if (::fchmod(fd, bits) != 0 || ::fstat(fd, &prepared.written_) != 0) {
        return discard(FileError::Operation::write, temporaryPath);
    }
    // The descriptor stays open until the file has its place: its status then is the one
    // given back, whatever stands at the target by the time it is asked for. The flush reports
    // what a close could.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0 || ::fstat(fd, &prepared.flushed_) != 0) {
        return discard(FileError::Operation::write, temporaryPath);
    }
    return prepared;
}

std::expected<PreparedFile, FileError> prepareFile(const QString& targetPath, const QString& temporaryPath,
                                                   std::string_view bytes, WriteMode mode, SpareFile spare,
                                                   std::string_view spareBytes) {
    if (mode != WriteMode::replaceExisting || !spare.isIntact(native(temporaryPath))) {
        spare.remove();
        return prepareFile(targetPath, temporaryPath, bytes, mode);
    }
    // The bits a new file would get: the target's.
    unsigned bits = privateFileMode;
    if (struct stat existing{}; ::stat(native(targetPath).constData(), &existing) == 0) bits = existing.st_mode & 07777;
    const bool keepsBits = (spare.status_.st_mode & 07777) == bits;
    PreparedFile prepared(targetPath, temporaryPath, mode, std::move(spare.fd_));
    prepared.size_ = bytes.size();
    // Only the bytes that differ are written: from the first difference on, and, when the text
    // keeps its length, up to the last.
    const std::size_t shared = commonPrefix(spareBytes, bytes);
    const std::size_t sharedEnd =
        spareBytes.size() == bytes.size() ? commonSuffix(spareBytes.substr(shared), bytes.substr(shared)) : 0;
    const std::string_view changed = bytes.substr(shared, bytes.size() - shared - sharedEnd);
    const int fd = prepared.fd_.get();
    // Its modification time is stamped even where no byte changed: it is a new text of the deck.
    // With its bits kept, the flush is of the data (and the size), which is what must last
    // before the file takes the deck's place. The time stamp need not outlive a crash (it may
    // not, on some file systems): a host that starts again reads the file whole. New bits are
    // flushed with the data.
    const auto flush = [&] { return keepsBits ? ::fdatasync(fd) : ::fsync(fd); };
    const bool written =
        (keepsBits || ::fchmod(fd, bits) == 0) && writeAllAt(fd, changed, static_cast<off_t>(shared)) &&
        (spareBytes.size() <= bytes.size() || ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0) &&
        ::futimens(fd, nullptr) == 0 && ::fstat(fd, &prepared.written_) == 0 && flush() == 0 &&
        ::fstat(fd, &prepared.flushed_) == 0;
    if (!written) {
        prepared.discard();
        return prepareFile(targetPath, temporaryPath, bytes, mode);
    }
    return prepared;
}

std::expected<FileStatus, FileError> placeFile(PreparedFile prepared, const ReplacedCheck& mayReplace,
                                               FolderSync folderSync, std::optional<SpareFile>* spare) {
    const QByteArray target = native(prepared.targetPath_);
    const QByteArray temporary = native(prepared.temporaryPath_);
    auto discard = [&](FileError::Operation operation) {
        const int code = errno;
        prepared.discard();
        return failure(operation, prepared.targetPath_, code);
    };
    if (prepared.mode_ == WriteMode::createNew) {
        if (renameWithoutReplacing(temporary.constData(), target.constData()) != 0) {
            return discard(FileError::Operation::create);
        }
    } else if (!mayReplace) {
        if (::rename(temporary.constData(), target.constData()) != 0) return discard(FileError::Operation::replace);
    } else if (auto replaced = replaceChecked(prepared.targetPath_, temporary,
                                              FileIdentity{prepared.written_.st_dev, prepared.written_.st_ino},
                                              mayReplace, spare != nullptr);
               !replaced) {
        // The file is gone from the temporary path, or back at it and removed.
        prepared.fd_.close();
        return std::unexpected(replaced.error());
    } else if (*replaced) {
        *spare = SpareFile::open(temporary, **replaced);
        if (!*spare) removeReplaced(temporary);
    }
    if (folderSync == FolderSync::beforeReturn) syncFolderOfNative(target);
    // Its status in its place (a rename stamps the change time); bytes written into it since
    // the flush make it one to confirm by reading.
    struct stat placed {};
    if (::fstat(prepared.fd_.get(), &placed) != 0) placed = prepared.flushed_;
    prepared.fd_.close();
    FileStatus status = statusOf(placed);
    if (nanoseconds(placed.st_mtim) != nanoseconds(prepared.flushed_.st_mtim) ||
        status.size != static_cast<std::int64_t>(prepared.size_)) {
        status.settled = false;
    }
    return status;
}

void syncFolderOf(const QString& path) { syncFolderOfNative(native(path)); }

std::expected<FileStatus, FileError> writeAtomically(const QString& targetPath, const QString& temporaryPath,
                                                     std::string_view bytes, WriteMode mode,
                                                     std::optional<unsigned> permissions,
                                                     const ReplacedCheck& mayReplace) {
    auto prepared = prepareFile(targetPath, temporaryPath, bytes, mode, permissions);
    if (!prepared) return std::unexpected(prepared.error());
    return placeFile(std::move(*prepared), mayReplace);
}

std::expected<void, FileError> removeFile(const QString& path) {
    if (::unlink(native(path).constData()) != 0) return failure(FileError::Operation::remove, path);
    return {};
}

std::expected<QStringList, FileError> entryNames(const QString& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(native(folder).constData()), ::closedir);
    if (!directory) return failure(FileError::Operation::list, folder);
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.push_back(QFile::decodeName(entry->d_name));
    }
    if (errno != 0) return failure(FileError::Operation::list, folder);
    return names;
}

std::optional<QString> symbolicLinkDestination(const QString& path) {
    const QByteArray link = native(path);
    struct stat status {};
    if (::lstat(link.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    QByteArray destination(static_cast<qsizetype>(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
    const ssize_t length =
        ::readlink(link.constData(), destination.data(), static_cast<std::size_t>(destination.size()));
    if (length < 0) return std::nullopt;
    destination.truncate(length);
    return QFile::decodeName(destination);
}

ReplaceInterleaving::ReplaceInterleaving(Step step)
    : step_(std::move(step)), previous_(interleavingStep.exchange(&step_)) {}

ReplaceInterleaving::~ReplaceInterleaving() { interleavingStep.store(previous_); }

}  // namespace corvane::FileSystem
