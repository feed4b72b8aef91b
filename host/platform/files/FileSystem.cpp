#include "host/platform/files/FileSystem.h"

#include "core/yaml/UTF8.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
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

// On a FUSE file system the kernel may keep a file's pages from one open to the next (fuse2fs
// asks it to), and a server that finds files by their names serves each name of a hard link as
// a file of its own: what is written through one name then leaves the pages kept for the other as
// they were. The host's reads of a file that other programs save are to read what it holds, so
// there they let the kept pages go first. (Elsewhere a file is one inode whatever its names.)
void letKeptPagesGo(int fd) {
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) == 0 && fileSystem.f_type == FUSE_SUPER_MAGIC) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStatus statusOf(const struct stat& status) {
    return {status.st_dev,
            status.st_ino,
            static_cast<std::int64_t>(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim),
            static_cast<std::uint64_t>(status.st_nlink)};
}

// A read lease on an open file. While it is held, no other process can open the file for
// writing or truncate it: such an open waits until the lease is let go (the kernel tells the
// holder with a signal, see take). And it cannot be taken while another process holds the file
// open for writing. So the lease tells whether someone is in the middle of a save (an editor
// that truncated the file and has written half of it), and, held, keeps the file's bytes as
// they were read.
//
// Chosen over inotify's IN_CLOSE_WRITE bookkeeping: that knows only of writers that opened the
// file after the watch began, says nothing of a descriptor opened before and still open, and
// loses count when its queue overflows; the lease asks the kernel about every open descriptor at
// the moment it matters. Leases need the file's owner (or CAP_LEASE) and a file system that
// takes them; without one the host cannot tell and goes on as if nobody were writing.
class ReadLease {
public:
    enum class Outcome { held, writerOpen, unavailable };

    explicit ReadLease(int fd) : fd_(fd) {
        // The kernel tells a holder that a writer waits with a signal, SIGIO unless told
        // otherwise, whose default ends the process. SIGURG is ignored unless a handler is set;
        // the host asks whether the lease is intact instead.
        if (::fcntl(fd_, F_SETSIG, SIGURG) != 0) {
            outcome_ = Outcome::unavailable;
            return;
        }
        if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) outcome_ = Outcome::held;
        else outcome_ = errno == EAGAIN ? Outcome::writerOpen : Outcome::unavailable;
    }
    ~ReadLease() { release(); }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    Outcome outcome() const { return outcome_; }
    bool held() const { return outcome_ == Outcome::held; }
    // Held, and no writer has begun to open the file since it was taken (a writer's open waits
    // for the lease and turns it into one being broken).
    bool intact() const { return held() && ::fcntl(fd_, F_GETLEASE) == F_RDLCK; }
    void release() {
        if (outcome_ == Outcome::held) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        outcome_ = Outcome::unavailable;
    }

private:
    int fd_;
    Outcome outcome_ = Outcome::unavailable;
};

// A write lease on the host's own new file, taken through its only open descriptor while the
// file is exchanged into the target's place and checked there. While it is held, every other
// open of the file (a reader that opens the target path in that moment, in this process or
// another) waits in open() until it is let go, and one with O_NONBLOCK fails with EWOULDBLOCK;
// the holder is told with SIGURG, as for a ReadLease. The kernel grants it only to the file's
// owner (or CAP_LEASE), only while no other descriptor of the file is open anywhere, and only on
// a file system that takes leases (some network and FUSE file systems do not); otherwise it is
// not held and the replace goes on without it. The holder's own writes through its descriptor
// do not break it.
class WriteLease {
public:
    explicit WriteLease(int fd) : fd_(fd) {
        held_ = ::fcntl(fd_, F_SETSIG, SIGURG) == 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~WriteLease() { release(); }
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;

    bool held() const { return held_; }
    // Lets the opens that wait for it go on.
    void release() {
        if (held_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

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
    letKeptPagesGo(file.get());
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
            if (errno == ENOENT &&
                renameWithin(AT_FDCWD, temporary.constData(), target.constData(), WriteMode::createNew) != 0 &&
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

// The open file a check looks at, read through its descriptor (the one that holds the lease)
// when asked: a comparison reads it a piece at a time.
class OpenForCheck final : public ReplacedFile {
public:
    OpenForCheck(int fd, const struct stat& status) : fd_(fd), status_(statusOf(status)) { letKeptPagesGo(fd_); }
    const FileStatus& status() const override { return status_; }
    const std::optional<std::string>& bytes() const override {
        if (!bytes_) {
            bytes_.emplace();
            std::string read;
            struct stat status {};
            if (::fstat(fd_, &status) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0 && readAll(fd_, status, read)) {
                *bytes_ = std::move(read);
            }
        }
        return *bytes_;
    }
    bool holds(const TextPieces& text) const override {
        if (bytes_) return *bytes_ && text == **bytes_;
        if (status_.size != static_cast<std::int64_t>(text.size())) return false;
        constexpr std::size_t pieceSize = 256 * 1024;
        const auto piece = std::make_unique<char[]>(pieceSize);
        std::size_t compared = 0;
        for (;;) {
            const ssize_t got = ::pread(fd_, piece.get(), pieceSize, static_cast<off_t>(compared));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) return compared == text.size();
            const auto size = static_cast<std::size_t>(got);
            if (!text.holdsAt(compared, std::string_view(piece.get(), size))) return false;
            compared += size;
        }
    }

private:
    int fd_;
    FileStatus status_;
    mutable std::optional<std::optional<std::string>> bytes_;
};

// Whether the file checked, standing at `path` now, passes the check as it is now. It is read
// through a descriptor opened now: fusefat reads zeros through one opened before a rename.
bool passesNow(const QByteArray& path, const FileIdentity& checked, const ReplacedCheck& mayReplace) {
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    return file.valid() && ::fstat(file.get(), &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == checked &&
           mayReplace(OpenForCheck(file.get(), status));
}

// Why the file a replace took out of the target's place, now at `replacedPath`, may not be
// replaced (EBUSY, ECANCELED); 0 when it may. The file checked holds what was checked while its
// lease is intact: a writer whose open began waits for the lease, on this file, which then goes
// back so that what the writer writes lands at the target. Without the lease, and for another
// file (a save that came in between), the bytes decide.
int refusalOfReplaced(const QByteArray& replacedPath, const FileIdentity& checked, const ReadLease& lease,
                      const ReplacedCheck& mayReplace) {
    if (identityOf(replacedPath) == checked) {
        if (lease.held()) return lease.intact() ? 0 : EBUSY;
        return passesNow(replacedPath, checked, mayReplace) ? 0 : ECANCELED;
    }
    const std::optional<ReplacedAt> replaced = replacedAt(replacedPath);
    return replaced && mayReplace(*replaced) ? 0 : ECANCELED;
}

// Gives the host's new file, open at `to` and held by its write lease, the bytes of the regular
// file open at `from`, through `to`'s own descriptor. Should that fail part way, the file is left
// empty rather than holding part of a text that a reader could take for the whole.
void takeBytesOf(int from, int to) {
    struct stat status {};
    std::string bytes;
    letKeptPagesGo(from);
    if (::fstat(from, &status) != 0 || !S_ISREG(status.st_mode) || !readAll(from, status, bytes)) return;
    if (::ftruncate(to, 0) != 0) return;
    if (::lseek(to, 0, SEEK_SET) != 0 || !writeAll(to, bytes)) {
        [[maybe_unused]] const int emptied = ::ftruncate(to, 0);
        return;
    }
    // Should the put-back have failed to take it from the target, it holds these bytes after a
    // crash too.
    ::fdatasync(to);
}

// Gives the open file `permissions`; where the file system has no modes to change (FAT), a file
// that may keep what the file system gives keeps that.
bool setMode(int fd, unsigned permissions, ModeChange modeChange) {
    if (::fchmod(fd, permissions) == 0) return true;
    return modeChange == ModeChange::whereSupported && (errno == EPERM || errno == ENOSYS || errno == ENOTSUP);
}

// Copies the whole of the file open at `from` into the one open at `to`, from their starts.
bool copyBytes(int from, int to) {
    constexpr std::size_t pieceSize = 256 * 1024;
    const auto piece = std::make_unique<char[]>(pieceSize);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, piece.get(), pieceSize, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(to, std::string_view(piece.get(), static_cast<std::size_t>(got)))) return false;
        at += got;
    }
}

bool hasNoHardLinks(int code) { return code == EPERM || code == ENOSYS || code == ENOTSUP; }

// Why a file could not take a name: EEXIST when anything stands there; and, when a file created
// for it stands there by then, which.
struct NameNotTaken {
    int code;
    std::optional<FileIdentity> created;
};

// A name taken for a file where the file system has no hard links (FAT through FUSE), which has
// no call that puts a file at a free name as a whole either: `target` is created exclusively, and
// the bytes of the file open at `from` are written into it and flushed under a write lease, so
// that whoever opens it meanwhile waits for the whole text. An open that comes between the create
// and the lease (one that waited for the folder while the create held it) cannot be kept out and
// may find the file empty: on such file systems alone, a reader can meet a text that is not
// whole. Should the writing fail, the created file gets the bytes of the file open at `instead`
// (none: nothing) before anyone who waits for it reads it. Gives the created file's descriptor.
std::expected<FileDescriptor, NameNotTaken> createHolding(const QByteArray& target, int from, int instead) {
    FileDescriptor created(
        ::open(target.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
    if (!created.valid()) return std::unexpected(NameNotTaken{errno, std::nullopt});
    WriteLease readersWait(created.get());
    struct stat status {};
    const std::optional<FileIdentity> identity = ::fstat(created.get(), &status) == 0
                                                     ? std::optional(FileIdentity{status.st_dev, status.st_ino})
                                                     : identityOf(target);
    struct stat source {};
    if (::fstat(from, &source) != 0 || !setMode(created.get(), source.st_mode & 07777, ModeChange::whereSupported) ||
        !copyBytes(from, created.get()) || ::fsync(created.get()) != 0) {
        const int code = errno;
        if (instead >= 0) takeBytesOf(instead, created.get());
        else (void)::ftruncate(created.get(), 0);
        return std::unexpected(NameNotTaken{code, identity});
    }
    readersWait.release();
    return created;
}

// Moves the file moved aside back to the target unless something stands there again (EEXIST).
// Whether the name is free is left to the call that takes it, since a look first would not do:
// on a FUSE file system whose server finds files by their names, a look at a name that a rename
// is replacing can find nothing. Without the non-replacing rename:
// - While a writer holds the file open, or waits for the replace's lease on it, it must go back
//   as itself: renamed. A file that took the name meanwhile is replaced; the writer's save then
//   comes after it.
// - Otherwise a hard link puts it back, and its name aside goes. (Not while a writer has it: such
//   a server serves each name as a file of its own, whose pages the kernel may keep, and what
//   the writer wrote through one name would not show through the other.) Without hard links,
//   its bytes go into a file created there exclusively (createHolding).
// 0, or -1 with errno set; the file stays aside on failures other than EEXIST.
int moveBackUnlessTaken(const QByteArray& aside, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (!exchangeIsUnsupported(errno)) return -1;
    // A file that cannot be opened to ask is taken for one a writer may hold.
    FileDescriptor moved(::open(aside.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!moved.valid() || ReadLease(moved.get()).outcome() == ReadLease::Outcome::writerOpen) {
        return ::rename(aside.constData(), target.constData());
    }
    if (::link(aside.constData(), target.constData()) != 0) {
        if (!hasNoHardLinks(errno)) return -1;
        if (const auto created = createHolding(target, moved.get(), -1); !created) {
            errno = created.error().code;
            return -1;
        }
    }
    // Let go first, so that a FUSE file system removes the name instead of hiding the file.
    moved.close();
    ::unlink(aside.constData());
    return 0;
}

// The same during a replace: what took the name meanwhile came after the file moved aside, which
// then goes. Should the move fail otherwise, the file stays aside for putBackMovedAside.
void moveBack(const QByteArray& aside, const QByteArray& target) {
    if (moveBackUnlessTaken(aside, target) != 0 && errno == EEXIST) ::unlink(aside.constData());
}

// The target's name, just freed, taken for the new file at `temporary` (open at `written`) with a
// call that fails with EEXIST when anything stands there again. The non-replacing rename moves
// the file there; without it, a hard link makes the whole text appear there at once (the
// temporary name is removed by the caller once the descriptor is closed: a FUSE file system
// keeps a removed file that is still open under a hidden name of its own); without hard links,
// createHolding writes the text into a file created there, or on failure the bytes of the file
// moved aside to `movedAside` (when not empty). Gives the descriptor of the file that stands at
// the target.
std::expected<FileDescriptor, NameNotTaken> takeFreedName(const QByteArray& target, const QByteArray& temporary,
                                                          FileDescriptor& written, const QByteArray& movedAside) {
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return std::move(written);
    }
    if (!exchangeIsUnsupported(errno)) return std::unexpected(NameNotTaken{errno, std::nullopt});
    if (::link(temporary.constData(), target.constData()) == 0) return std::move(written);
    if (!hasNoHardLinks(errno)) return std::unexpected(NameNotTaken{errno, std::nullopt});
    // Both read through descriptors of their own: fusefat reads zeros through the one the text
    // was written through, and through one opened before a rename.
    const FileDescriptor source(::open(temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid()) return std::unexpected(NameNotTaken{errno, std::nullopt});
    const FileDescriptor instead(
        movedAside.isEmpty() ? -1 : ::open(movedAside.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return createHolding(target, source.get(), instead.get());
}

// The status of the file open at `file` as it stands in its place (a rename stamps the change
// time; `flushed` when it cannot be had), taken before the descriptor is closed, which is at once:
// a file that the host holds open for writing counts as one that another program is still saving.
FileStatus placedStatus(FileDescriptor& file, const struct stat& flushed) {
    struct stat placed {};
    if (::fstat(file.get(), &placed) != 0) placed = flushed;
    file.close();
    return statusOf(placed);
}

// The replace on a file system without the exchanging rename (FAT, many network and FUSE file
// systems). A check of the target followed by a rename over it would lose a save renamed over
// the target between the two; so what stands at the target is first moved aside under a name of
// the host's own, the file checked is the one moved, and the new file takes the freed name with
// a call that fails when anything stands there again (takeFreedName). A save renamed over the
// target at any moment is either the one moved aside, and goes back, or comes after, and stands;
// a writer whose open began before the move waits for the read lease on the file moved, which
// then goes back under the target's name as the same file, so that what it writes is what
// readers of the target read.
//
// For the moment between the move and the take, the target's name is missing (ENOENT). These
// file systems lack the calls that would close that moment; a program that creates the file
// there then (cp to a missing file, a shell's ">") makes the replace give way to its save. On
// FUSE file systems whose server finds files by their names (fuse2fs, fusefat), an open also
// fails so whenever the file it looked up is renamed or removed before the open reaches the
// server, which every rename of another program causes as well.
//
// A host killed in that moment leaves the file moved aside (movedAsidePath) and possibly a new
// file at the target that holds part of the new text; putBackMovedAside tells them apart at the
// next start.
std::expected<FileStatus, FileError> replaceMovingAside(const QString& targetPath, const QByteArray& temporary,
                                                        FileDescriptor& written, const struct stat& flushed,
                                                        FileDescriptor& checkedFile, ReadLease& lease,
                                                        const FileIdentity& checked, const ReplacedCheck& mayReplace) {
    const QByteArray target = native(targetPath);
    const QByteArray aside = native(movedAsidePath(QFile::decodeName(temporary)));
    const auto refuse = [&](int code) {
        written.close();
        ::unlink(temporary.constData());
        return failure(FileError::Operation::replace, targetPath, code);
    };
    if (lease.held() && !lease.intact()) return refuse(EBUSY);
    if (::rename(target.constData(), aside.constData()) != 0) return refuse(errno == ENOENT ? ECANCELED : errno);
    interleave(ReplaceInterleaving::Point::movedAside, targetPath);
    if (const int refusal = refusalOfReplaced(aside, checked, lease, mayReplace); refusal != 0) {
        moveBack(aside, target);
        return refuse(refusal);
    }
    auto placed = takeFreedName(target, temporary, written, aside);
    if (!placed) {
        // Over the file created for the new text, which holds the bytes of the file moved aside
        // by now; a save that took the freed name instead came after the file moved aside.
        if (placed.error().created) ::rename(aside.constData(), target.constData());
        else moveBack(aside, target);
        return refuse(placed.error().code == EEXIST ? ECANCELED : placed.error().code);
    }
    interleave(ReplaceInterleaving::Point::afterReplace, targetPath);
    const FileStatus status = placedStatus(*placed, flushed);
    written.close();
    // Closed first, so that a FUSE file system removes the files instead of hiding them; the
    // file moved aside goes before the temporary name, by which the next start tells that this
    // replace was done.
    lease.release();
    checkedFile.close();
    ::unlink(aside.constData());
    ::unlink(temporary.constData());
    return status;
}

// Puts the written file at `temporary` (open at `writtenFd`, its only descriptor) in the target's
// place when `mayReplace` accepts the file that stood there; otherwise, or on failure, removes it
// again and leaves the target as it was. The file replaced is removed.
//
// The order of the steps keeps a text that is to be refused from ever being read at the target,
// where a reader (an editor, a sync client) could take it and save it back later:
//  1. The target is opened and a read lease taken on it (ReadLease). A file another program
//     holds open for writing is refused at once (EBUSY); with the lease held, no program can
//     begin to write into it until it is let go.
//  2. Its bytes are read through that descriptor and checked. A refusal here has shown nobody
//     anything.
//  3. A write lease is taken on the new file (WriteLease): from now on whoever opens it waits.
//  4. The new file and the target trade places (RENAME_EXCHANGE), and what was swapped out is
//     looked at: when it is the file checked in step 2 and the read lease is intact, it holds
//     what was checked, since nobody could write into it meanwhile. This is the common case:
//     the write lease is let go and the readers that waited open the new text, which stands.
// Linux has no exchange that is conditional on what it replaces, so a rename over the target (or
// a writer whose open began) in the few microseconds between steps 2 and 4 is found only after
// the exchange: the file swapped out is then another one (checked in turn by its bytes) or a
// writer waits for the read lease. A refusal puts the file swapped out back at once, then, with
// the write lease still held, gives the new file that file's bytes, and only then lets the
// readers that opened the target in the meantime go on: they read the text that stands, never
// the refused one. (Should what was swapped out be no regular file that can be read, say a link
// renamed over the target in that moment, the new file keeps its text, as without the lease.) The bytes are given after
// the put-back, so that a crash in between finds the file that stands back at the target, whatever the journal kept of
// the rewrite. This is the one write into a file after it stood at the target; it writes a file that was never accepted
// as the deck and that nobody could have read yet, so no reader of a text that stood there ever sees it change. Without
// the write lease (a file system without leases, or someone holding the new file open at its temporary name) a reader
// can open the new file in that moment; the put-back is then a change of the target that every watcher sees, so such a
// reader reads the file again and takes the one that stands. Without the read lease (another owner's file, a file
// system without leases) step 4 compares the swapped-out file's bytes with those checked.
//
// One writer no replace by rename can keep: one whose open looked the target's name up before
// step 4 and reaches the file only after the check there (a program the machine stopped between
// the two). Its open takes the file replaced, and what it writes is not the deck's. The moment is
// that of the writer's own open call; any program that saves by renaming over a file has it too.
std::expected<FileStatus, FileError> replaceChecked(const QString& targetPath, const QByteArray& temporary,
                                                    FileDescriptor& written, const struct stat& flushed,
                                                    const ReplacedCheck& mayReplace) {
    const QByteArray target = native(targetPath);
    const auto discard = [&](int code) {
        written.close();
        ::unlink(temporary.constData());
        return failure(FileError::Operation::replace, targetPath, code);
    };
    FileDescriptor current(::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!current.valid()) return discard(errno == ENOENT || errno == ELOOP ? ECANCELED : errno);
    struct stat checkedStatus {};
    // A FUSE server that finds files by their names no longer finds one that was replaced since.
    if (::fstat(current.get(), &checkedStatus) != 0) return discard(errno == ENOENT ? ECANCELED : errno);
    if (!S_ISREG(checkedStatus.st_mode)) return discard(ECANCELED);
    ReadLease lease(current.get());
    if (lease.outcome() == ReadLease::Outcome::writerOpen) return discard(EBUSY);
    if (!mayReplace(OpenForCheck(current.get(), checkedStatus))) return discard(ECANCELED);

    interleave(ReplaceInterleaving::Point::beforeReplace, targetPath);
    if (lease.held() && !lease.intact()) return discard(EBUSY);
    const FileIdentity checked{checkedStatus.st_dev, checkedStatus.st_ino};
    WriteLease readersWait(written.get());
    if (tradePlaces(temporary, target) != 0) {
        readersWait.release();
        if (errno == ENOENT) return discard(ECANCELED);
        if (!exchangeIsUnsupported(errno)) return discard(errno);
        return replaceMovingAside(targetPath, temporary, written, flushed, current, lease, checked, mayReplace);
    }
    interleave(ReplaceInterleaving::Point::afterReplace, targetPath);
    // The file that stood at the target now stands at the temporary path.
    const int refusal = refusalOfReplaced(temporary, checked, lease, mayReplace);
    if (refusal != 0) {
        // Held open before it goes back, so that its bytes are those of the file put back even
        // when another save replaces it at the target meanwhile.
        FileDescriptor standing;
        if (readersWait.held()) {
            standing = FileDescriptor(::open(temporary.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        }
        putBack(target, temporary, FileIdentity{flushed.st_dev, flushed.st_ino});
        if (standing.valid()) takeBytesOf(standing.get(), written.get());
        readersWait.release();
        written.close();
        return failure(FileError::Operation::replace, targetPath, refusal);
    }
    readersWait.release();
    lease.release();
    current.close();
    removeReplaced(temporary);
    return placedStatus(written, flushed);
}

}  // namespace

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

bool writeAllPieces(int fd, const TextPieces& text) {
    // Batches of as many pieces as one call takes; a partial write goes on where it ended.
    const std::vector<std::string_view>& pieces = text.pieces();
    std::size_t next = 0;
    std::size_t skip = 0;
    while (next < pieces.size()) {
        std::vector<iovec> batch;
        for (std::size_t piece = next; piece < pieces.size() && batch.size() < IOV_MAX; ++piece) {
            const std::string_view rest = pieces[piece].substr(piece == next ? skip : 0);
            batch.push_back({const_cast<char*>(rest.data()), rest.size()});
        }
        ssize_t written = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        while (next < pieces.size() && written >= static_cast<ssize_t>(pieces[next].size() - skip)) {
            written -= static_cast<ssize_t>(pieces[next].size() - skip);
            skip = 0;
            ++next;
        }
        skip += static_cast<std::size_t>(written);
    }
    return true;
}

std::expected<FileDescriptor, int> createWritten(int folder, const char* name, const TextPieces& bytes,
                                                 unsigned permissions, bool flush, ModeChange modeChange) {
    FileDescriptor file(::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
    if (!file.valid()) return std::unexpected(errno);
    // The flush reports what a close could.
    if (!setMode(file.get(), permissions, modeChange) || !writeAllPieces(file.get(), bytes) ||
        (flush && ::fsync(file.get()) != 0)) {
        const int code = errno;
        removeWritten(file, folder, name);
        return std::unexpected(code);
    }
    return file;
}

QString movedAsidePath(const QString& temporaryPath) { return temporaryPath + ".replaced"; }

bool putBackMovedAside(const QString& targetPath, const QString& temporaryPath) {
    const QByteArray target = native(targetPath);
    const QByteArray aside = native(movedAsidePath(temporaryPath));
    if (!identityOf(aside)) return false;
    if (moveBackUnlessTaken(aside, target) == 0) return true;
    if (errno != EEXIST) return false;
    // A file stands at the target again: the new file, whole or in part, or another program's save.
    const std::optional<std::string> standing = regularFileBytes(target);
    const std::optional<std::string> written = regularFileBytes(native(temporaryPath));
    if (!standing || !written) return false;
    if (*standing == *written) {
        ::unlink(aside.constData());
        return false;
    }
    // Cut off while its text was written into the target (a file system without hard links).
    if (written->starts_with(*standing)) return ::rename(aside.constData(), target.constData()) == 0;
    return false;
}

void removeWritten(FileDescriptor& file, int folder, const char* name) {
    // Its blocks come back and it is let go before its name goes: a FUSE file system may still
    // count it open and then renames it to a hidden name instead, which on a full disk fails.
    if (file.valid()) (void)::ftruncate(file.get(), 0);
    (void)file.close();
    ::unlinkat(folder, name, 0);
}

int renameWithin(int folder, const char* from, const char* to, WriteMode mode) {
    if (mode == WriteMode::replaceExisting) return ::renameat(folder, from, folder, to);
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
    // Some file systems lack the kernel's no-replace rename; a hard link fails on an existing
    // target in the same way.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (::linkat(folder, from, folder, to, 0) != 0) return -1;
    ::unlinkat(folder, from, 0);
    return 0;
}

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
    letKeptPagesGo(file.get());

    std::string text;
    if (!readAll(file.get(), status, text)) return failure(FileError::Operation::read, path);
    if (!UTF8::isWellFormed(text)) {
        return failure(FileError::Operation::read, path, EILSEQ);
    }
    return text;
}

std::expected<ReadFile, FileError> readTextAndStatus(const QString& path) {
    FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // A write lease on the file: its holder is about to change or replace it.
    if (!file.valid() && errno == EWOULDBLOCK) return failure(FileError::Operation::read, path, EBUSY);
    if (!file.valid()) return failure(FileError::Operation::read, path);
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) return failure(FileError::Operation::read, path);
    if (S_ISDIR(before.st_mode)) return failure(FileError::Operation::read, path, EISDIR);
    // Held while the file is read, the lease keeps writers out; a writer at work keeps it from
    // being taken.
    std::optional<ReadLease> lease;
    if (S_ISREG(before.st_mode)) {
        lease.emplace(file.get());
        if (lease->outcome() == ReadLease::Outcome::writerOpen) return failure(FileError::Operation::read, path, EBUSY);
    }
    letKeptPagesGo(file.get());

    ReadFile read;
    if (!readAll(file.get(), before, read.text)) return failure(FileError::Operation::read, path);
    struct stat after {};
    if (::fstat(file.get(), &after) != 0) return failure(FileError::Operation::read, path);
    if (!UTF8::isWellFormed(read.text)) {
        return failure(FileError::Operation::read, path, EILSEQ);
    }
    read.status = statusOf(after);
    return read;
}

std::optional<FileStatus> statusIfHolding(const QString& path, const TextPieces& text) {
    FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    struct stat before {};
    if (::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size != static_cast<off_t>(text.size())) {
        return std::nullopt;
    }
    letKeptPagesGo(file.get());
    constexpr std::size_t pieceSize = 64 * 1024;
    const auto piece = std::make_unique<char[]>(pieceSize);
    std::size_t compared = 0;
    for (;;) {
        const ssize_t read = ::read(file.get(), piece.get(), pieceSize);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        const auto size = static_cast<std::size_t>(read);
        if (!text.holdsAt(compared, std::string_view(piece.get(), size))) return std::nullopt;
        compared += size;
    }
    struct stat after {};
    if (compared != text.size() || ::fstat(file.get(), &after) != 0) return std::nullopt;
    // A change during the read leaves bytes of either version: the file cannot be said to hold
    // the text.
    if (nanoseconds(before.st_ctim) != nanoseconds(after.st_ctim) || before.st_size != after.st_size) {
        return std::nullopt;
    }
    return statusOf(after);
}

std::optional<bool> openForWritingElsewhere(const QString& path) {
    FileDescriptor file(::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid() && errno == EWOULDBLOCK) return true;
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const ReadLease lease(file.get());
    switch (lease.outcome()) {
        case ReadLease::Outcome::held: return false;
        case ReadLease::Outcome::writerOpen: return true;
        case ReadLease::Outcome::unavailable: return std::nullopt;
    }
    return std::nullopt;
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
    flushed_ = other.flushed_;
    return *this;
}

PreparedFile::~PreparedFile() { discard(); }

void PreparedFile::discard() {
    if (!fd_.valid()) return;
    removeWritten(fd_, AT_FDCWD, native(temporaryPath_).constData());
}

std::expected<PreparedFile, FileError> prepareFile(const QString& targetPath, const QString& temporaryPath,
                                                   const TextPieces& bytes, WriteMode mode,
                                                   std::optional<unsigned> permissions,
                                                   const std::atomic<bool>* givenUp) {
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

    // The descriptor stays open until the file has its place (see PreparedFile::fd_). Bits that
    // were not asked for are kept as far as the file system allows.
    auto created = createWritten(AT_FDCWD, temporary.constData(), bytes, bits, false,
                                 permissions ? ModeChange::required : ModeChange::whereSupported);
    if (!created) return failure(FileError::Operation::write, temporaryPath, created.error());
    PreparedFile prepared(targetPath, temporaryPath, mode, std::move(*created));
    prepared.size_ = bytes.size();
    // A text given up while it was written is not flushed: nobody will place it.
    if (givenUp && givenUp->load()) {
        prepared.discard();
        return failure(FileError::Operation::write, temporaryPath, ECANCELED);
    }
    // The flush reports what a close could.
    if (::fsync(prepared.fd_.get()) != 0 || ::fstat(prepared.fd_.get(), &prepared.flushed_) != 0) {
        const int code = errno;
        prepared.discard();
        return failure(FileError::Operation::write, temporaryPath, code);
    }
    return prepared;
}

std::expected<FileStatus, FileError> placeFile(PreparedFile prepared, const ReplacedCheck& mayReplace,
                                               FolderSync folderSync) {
    const QByteArray target = native(prepared.targetPath_);
    const QByteArray temporary = native(prepared.temporaryPath_);
    auto discard = [&](FileError::Operation operation) {
        const int code = errno;
        prepared.discard();
        return failure(operation, prepared.targetPath_, code);
    };
    std::expected<FileStatus, FileError> placed;
    if (prepared.mode_ == WriteMode::createNew) {
        auto taken = takeFreedName(target, temporary, prepared.fd_, {});
        if (!taken) {
            if (taken.error().created && identityOf(target) == taken.error().created) ::unlink(target.constData());
            errno = taken.error().code;
            return discard(FileError::Operation::create);
        }
        placed = placedStatus(*taken, prepared.flushed_);
        prepared.fd_.close();
        ::unlink(temporary.constData());
    } else if (!mayReplace) {
        if (renameWithin(AT_FDCWD, temporary.constData(), target.constData(), WriteMode::replaceExisting) != 0) {
            return discard(FileError::Operation::replace);
        }
        placed = placedStatus(prepared.fd_, prepared.flushed_);
    } else {
        // The file is in the target's place, or gone from the temporary path.
        placed = replaceChecked(prepared.targetPath_, temporary, prepared.fd_, prepared.flushed_, mayReplace);
    }
    if (placed && folderSync == FolderSync::beforeReturn) syncFolderOfNative(target);
    return placed;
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
