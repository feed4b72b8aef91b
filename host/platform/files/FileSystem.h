#pragma once

#include "host/platform/files/FileDescriptor.h"
#include "host/platform/files/FileError.h"
#include "host/platform/files/TextPieces.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file operations the host's services build on. Paths are absolute or relative to the
// process's current folder; errors carry the system's error number.
namespace corvane::FileSystem {

// The permission bits of what the host keeps for its user alone.
inline constexpr unsigned privateFileMode = 0600;
inline constexpr unsigned privateFolderMode = 0700;

enum class WriteMode {
    // The target is replaced in one step if it exists.
    replaceExisting,
    // The write fails with an "already exists" error if anything stands at the target, even
    // a file created while the text was being written.
    createNew,
};

// What the file system tells of a file without reading it: which file it is, its size, its
// links, and when its bytes and its status last changed (in nanoseconds).
//
// A status can prove that a file changed (another file, another size), never that it did not:
// file systems that count their time stamps in whole seconds (ext4 with small inodes, ext3,
// vfat, many network mounts) leave the times of a change within the same second as they were,
// and a write of the same size keeps the size. Whether a file still holds a text is decided by
// reading it (statusIfHolding), which costs little next to the flush of a write.
struct FileStatus {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    // The names the file has (hard links).
    std::uint64_t links = 1;

    // Whether this is the same file as `other` (not: with the same bytes).
    bool sameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// The whole file as UTF-8 text with its status as of that read.
struct ReadFile {
    std::string text;
    FileStatus status;
};

// The file that a conditional replace took the place of, as the check sees it.
class ReplacedFile {
public:
    virtual ~ReplacedFile() = default;
    virtual const FileStatus& status() const = 0;
    // Its bytes, read when first asked for; none when it cannot be read.
    virtual const std::optional<std::string>& bytes() const = 0;
    // Whether it holds exactly `text`; may compare a piece at a time without a copy of itself.
    virtual bool holds(const TextPieces& text) const {
        const std::optional<std::string>& held = bytes();
        return held && text == *held;
    }
};

// Asked about the file that a replace took the place of; false puts that file back.
using ReplacedCheck = std::function<bool(const ReplacedFile& replaced)>;

// Whether something exists at the path; symbolic links are followed, so a dangling link
// reports false.
bool exists(const QString& path);

// The permission bits of the file or folder (links followed); none when it cannot be reached.
std::optional<unsigned> permissionBits(const QString& path);

// The whole file as UTF-8 text; a file that is not valid UTF-8 fails with EILSEQ.
std::expected<std::string, FileError> readText(const QString& path);
// The same with the file's status as of that read, for a file that may be saved by other
// programs: one that another process holds open for writing is not read but fails with EBUSY (a
// save in two writes would otherwise be taken half done), where the system can tell (see
// openForWritingElsewhere); so does one that a replace of the host's own is deciding on.
std::expected<ReadFile, FileError> readTextAndStatus(const QString& path);

// The file's status as of a read that found exactly `text` in it; none when it holds something
// else or cannot be read. Compared a piece at a time: a large file costs no copy of itself.
std::optional<FileStatus> statusIfHolding(const QString& path, const TextPieces& text);

// Whether another process holds the regular file at `path` open for writing (links followed);
// none when the system cannot tell: the file is missing or not the user's own (a read lease,
// which tells, needs the file's owner or CAP_LEASE), or its file system takes no leases. A file
// that cannot be opened without waiting (a write lease held on it, as the host's own replace
// holds for a moment) counts as one being written.
std::optional<bool> openForWritingElsewhere(const QString& path);

// The file's status (links followed); none when it cannot be reached or is no regular file.
std::optional<FileStatus> status(const QString& path);

// Creates the folder and any missing parents, each private to the user (0700); an existing
// folder is fine and keeps its mode.
std::expected<void, FileError> createDirectories(const QString& path);

// Creates the folder like createDirectories, then takes every permission of group and others
// from it and from the folders between it and `base` (not `base` itself), which earlier
// versions of the host created readable by everyone. Symbolic links among them are left as
// they are, and so is `path` when it does not lie below `base`.
std::expected<void, FileError> createPrivateDirectories(const QString& path, const QString& base);

// Writes `bytes` to `temporaryPath` (a file in the target's folder that nothing else uses),
// flushes it to disk and renames it onto `targetPath`, so readers see either the old file or
// the new one, never a part. Gives the written file's status as it stands at the target. A file left at `temporaryPath`
// by an earlier crash is replaced; on failure the temporary file is removed and the target is as it was.
//
// The written file gets `permissions` when given; otherwise a replaced file keeps its own
// permission bits and a new one is private to the user (0600), as far as the file system allows
// (FAT has no modes to change).
//
// `mayReplace`, when given, makes a replace conditional on what it replaces: the check reads the
// target before the new file is put in its place, and the file that the new one then takes the
// place of must be the one checked, unchanged (otherwise it is checked in turn). A refused file
// stays or is put back, the new one is discarded, and the write fails with ECANCELED; so does a
// target that is missing or is no regular file. A target that another process holds open for
// writing is left alone: the write fails with EBUSY. See replaceChecked in the source for how
// the steps are ordered so that no reader can take a text that is then refused: one that opens
// the target in the moment the new file stands there waits in open() until the replace is
// decided.
std::expected<FileStatus, FileError> writeAtomically(const QString& targetPath, const QString& temporaryPath,
                                                     std::string_view bytes, WriteMode mode,
                                                     std::optional<unsigned> permissions = std::nullopt,
                                                     const ReplacedCheck& mayReplace = {});

// Who makes a placed file's rename durable by syncing its folder: placeFile before it returns,
// or the caller (syncFolderOf), who can do other work while the sync runs.
enum class FolderSync { beforeReturn, byCaller };

class PreparedFile;

// A new file's bytes written beside its target and flushed to disk, not yet in the target's
// place: writeAtomically in two halves, so that the slow first half can run on another thread
// while the caller decides whether the file is to take its place (placeFile) or not. Dropped
// unplaced, the written file is removed.
class PreparedFile {
public:
    PreparedFile(PreparedFile&& other) noexcept;
    PreparedFile& operator=(PreparedFile&& other) noexcept;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;
    ~PreparedFile();

    // The file it is to replace.
    const QString& targetPath() const { return targetPath_; }

private:
    friend std::expected<PreparedFile, FileError> prepareFile(const QString&, const QString&, const TextPieces&,
                                                              WriteMode, std::optional<unsigned>,
                                                              const std::atomic<bool>*);
    friend std::expected<FileStatus, FileError> placeFile(PreparedFile, const ReplacedCheck&, FolderSync);
    PreparedFile(QString targetPath, QString temporaryPath, WriteMode mode, FileDescriptor fd);
    void discard();

    QString targetPath_;
    QString temporaryPath_;
    WriteMode mode_;
    // The file's only descriptor, open for reading and writing from its creation until it has its
    // place: a write lease, which keeps readers from opening it in the moment a replace may still
    // be refused, needs that no other is open, and a refused replace rewrites it through this one.
    // Closed as soon as the file stands at the target, where a file the host holds open for
    // writing would count as one another program is still saving.
    FileDescriptor fd_;
    std::size_t size_ = 0;
    // Once flushed.
    struct stat flushed_ {};
};

// The first half of writeAtomically: `bytes` written to `temporaryPath` and flushed. Safe to
// call from any thread. When `givenUp` is set by the time the bytes are written, the file is
// removed unflushed and the write fails with ECANCELED.
std::expected<PreparedFile, FileError> prepareFile(const QString& targetPath, const QString& temporaryPath,
                                                   const TextPieces& bytes, WriteMode mode,
                                                   std::optional<unsigned> permissions = std::nullopt,
                                                   const std::atomic<bool>* givenUp = nullptr);
// The second half: the prepared file takes the target's place as writeAtomically describes.
// With FolderSync::byCaller the rename is not yet durable when it returns. The file it replaced
// is removed, never written again: a reader that holds it open keeps reading a whole former
// text.
std::expected<FileStatus, FileError> placeFile(PreparedFile prepared, const ReplacedCheck& mayReplace = {},
                                               FolderSync folderSync = FolderSync::beforeReturn);
// Makes a finished rename to `path` durable by syncing the folder that holds it; a failure here
// loses nothing that was written. Safe to call from any thread.
void syncFolderOf(const QString& path);

// Takes every permission of group and others from the file or folder (a symbolic link is left as
// it is); a missing path is fine.
std::expected<void, FileError> makePrivate(const QString& path);

std::expected<void, FileError> removeFile(const QString& path);

// Writes all of `bytes` to the descriptor, going on after interrupted and partial writes; false
// with errno set when a write fails.
bool writeAll(int fd, std::string_view bytes);
// The same with the pieces of a text, written as they lie (a gathered write).
bool writeAllPieces(int fd, const TextPieces& text);

// The two steps every atomic write of the host is made of, in a folder held open at `folder`
// (AT_FDCWD: names are paths). The deck's writes (prepareFile, placeFile) and those of the
// host's own files (PrivateFolder::writeAtomically) build on them; they differ in how they name
// the new file (the deck's beside it under a fixed name, a leftover of a crash replaced; the own
// files' under a random one), in where the folder comes from (a path, or a descriptor that no
// link can redirect), in the permissions (the deck's replaced file keeps its own) and in whether
// the rename is checked (the deck's only).
//
// Whether a new file must get exactly the permissions asked for (the host's own files), or may
// keep those the file system gives where it has no modes to change (FAT): the deck's new file,
// which keeps the deck's own mode as far as the file system allows.
enum class ModeChange { required, whereSupported };

// Creates `name` exclusively, never through a link (anything standing there fails with EEXIST),
// gives it `permissions` whatever the umask, writes `bytes` into it and, with `flush`, flushes it
// to disk. Gives its descriptor, the file's only one, open for reading and writing; on failure
// the file is removed and the error number given.
std::expected<FileDescriptor, int> createWritten(int folder, const char* name, const TextPieces& bytes,
                                                 unsigned permissions, bool flush,
                                                 ModeChange modeChange = ModeChange::required);
// Where a conditional replace (placeFile with a check) moves the file standing at the target
// for a moment, on a file system without the exchanging rename: beside the temporary file, so
// that targets with temporary paths of their own never share it.
QString movedAsidePath(const QString& temporaryPath);
// What a process killed in that moment left is set right, for a start to run before it reads the
// target: the file moved aside goes back when the target is missing or holds part of the new
// text (the text at `temporaryPath`, written into the target on a file system without hard
// links), and is removed when the target holds the whole new text, whose replace was done. A
// file standing at the target with another text is another program's save, which came after:
// both are left as they are. True when the file moved aside went back.
bool putBackMovedAside(const QString& targetPath, const QString& temporaryPath);
// Removes a file createWritten made, which nobody else can have taken, and lets go of `file`.
void removeWritten(FileDescriptor& file, int folder, const char* name);
// Renames `from` to `to`, replacing what stands at `to` (never following it), or with
// WriteMode::createNew never replacing it (EEXIST), even where the file system lacks the kernel's
// no-replace rename. 0, or -1 with errno set.
int renameWithin(int folder, const char* from, const char* to, WriteMode mode);

// The names in a folder ("." and ".." left out), in no particular order.
std::expected<QStringList, FileError> entryNames(const QString& folder);

// The destination text stored in the symbolic link at `path` (one level, as written in the
// link, possibly relative); absent when `path` is not a symbolic link.
std::optional<QString> symbolicLinkDestination(const QString& path);

// Lets a test act where another program's save can land while a conditional replace runs:
// `beforeReplace` once the new bytes are on disk and the target has been checked, right before
// they take its place, and `afterReplace` right after they took it (with the exchanging rename,
// before the file they replaced is checked again). The hook lives as long as the object and
// replaces any earlier one until then.
class ReplaceInterleaving {
public:
    // `movedAside` comes between the two on a file system without the exchanging rename: the
    // file that stood at the target is moved aside and the target's name free, before the file
    // moved is checked again and the new file takes the name.
    enum class Point { beforeReplace, movedAside, afterReplace };
    using Step = std::function<void(Point, const QString& targetPath)>;

    explicit ReplaceInterleaving(Step step);
    ~ReplaceInterleaving();
    ReplaceInterleaving(const ReplaceInterleaving&) = delete;
    ReplaceInterleaving& operator=(const ReplaceInterleaving&) = delete;

private:
    Step step_;
    const Step* previous_;
};

}  // namespace corvane::FileSystem
