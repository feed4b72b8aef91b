/*
 * Works on the entries of one folder through a descriptor held open on it, so that a later rename
 * of the folder or a link put in its path cannot redirect an operation. Opening walks down from a
 * root one name at a time, refusing symbolic links below the root and taking the permissions of
 * group and others from each folder on the way. Operations on an entry take a plain name, which is
 * checked before it reaches a system call relative to that descriptor. The path kept beside the
 * descriptor serves mainly for error reports. Failures come back as a FileError with the system's
 * error number.
 */
#include "host/platform/files/PrivateFolder.h"

#include "core/yaml/UTF8.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcPrivateFolder, "corvane.FileSystem")

// Fresh names tried for a new file before giving up: a clash needs another writer drawing the
// same random name.
constexpr int temporaryNameAttempts = 64;

// The default code is errno as it stands at the call, so a caller that runs other system calls
// first has to save it and pass it, as openFailure does.
std::unexpected<FileError> folderFailure(FileError::Operation operation, const QString& path, int code = errno) {
    return std::unexpected(FileError{operation, path, code});
}

QByteArray encodedName(const QString& path) { return QFile::encodeName(path); }

// Keeps the calls relative to a descriptor inside the folder: a slash or ".." would lead out of
// it, and a null character would cut the name short in the C call, so that "a", null, "b" would
// act on "a".
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Whether a symbolic link stands at `name` in the folder; logs it when one does.
bool refusedLink(int folder, const QByteArray& name, const QString& path) {
    struct stat status {};
    // Asks about the name itself; without AT_SYMLINK_NOFOLLOW the status would be that of the
    // link's destination and no link would ever be seen.
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
        return false;
    }
    qCWarning(lcPrivateFolder, "[SECURITY] Refused to follow the symbolic link at %s", qUtf8Printable(path));
    return true;
}

// The failure of an open of `name` in the folder that failed with errno: ELOOP when a link
// stands there (logged), otherwise the open's error.
std::unexpected<FileError> openFailure(FileError::Operation operation, int folder, const QByteArray& name,
                                       const QString& path) {
    // Saved first, since the status call in refusedLink may overwrite errno. The link is looked up
    // rather than read from the error, because an open with both O_DIRECTORY and O_NOFOLLOW
    // reports a link as ENOTDIR, not ELOOP.
    const int code = errno;
    if (code != ENOENT && refusedLink(folder, name, path)) return folderFailure(operation, path, ELOOP);
    return folderFailure(operation, path, code);
}

// Takes every permission of group and others from what the descriptor holds open.
bool narrow(int fd, const struct stat& status) {
    // A mode of 0600 has none of the bits 077 and needs no change, so this succeeds even where the
    // mode could not be set. For 0755 the mask leaves 055, and the new mode is 0755 & 07700 =
    // 0700.
    if ((status.st_mode & 077) == 0) return true;
    return ::fchmod(fd, status.st_mode & 07700) == 0;
}

// For "state" this gives a name like ".state.k3x9q0ab.tmp". It stands in the same folder as its
// target, which the later rename needs.
QString temporaryName(const QString& name) {
    static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i) suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return QLatin1Char('.') + name + QLatin1Char('.') + suffix + QStringLiteral(".tmp");
}

// The folder `name` in `parent`, opened without following a link, created when missing and
// `missing` allows; private either way.
std::expected<std::pair<FileDescriptor, bool>, FileError> openComponent(int parent, const QString& name,
                                                                        const QString& path,
                                                                        PrivateFolder::Missing missing) {
    if (!isPlainName(name)) return folderFailure(FileError::Operation::createFolder, path, EINVAL);
    const QByteArray component = encodedName(name);
    // O_NOFOLLOW guards just the last part of a path; as the name is a single part, that covers it
    // whole.
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    bool created = false;
    FileDescriptor fd(::openat(parent, component.constData(), flags));
    if (!fd.valid() && errno == ENOENT && missing == PrivateFolder::Missing::create) {
        // EEXIST means that another process made the folder since the first open. It is then used
        // like one found there, with created left false, and the second open refuses a link as the
        // first did.
        if (::mkdirat(parent, component.constData(), FileSystem::privateFolderMode) == 0) created = true;
        else if (errno != EEXIST) return folderFailure(FileError::Operation::createFolder, path);
        fd = FileDescriptor(::openat(parent, component.constData(), flags));
    }
    if (!fd.valid()) {
        return openFailure(created || missing == PrivateFolder::Missing::create ? FileError::Operation::createFolder
                                                                                : FileError::Operation::read,
                           parent, component, path);
    }
    // Mode and change both go through the descriptor, so they concern the folder that was opened,
    // whatever stands at the name by now. A folder just made gets its mode set outright, because
    // narrow can only take bits away: under a umask of 0277, mkdirat's 0700 would end up as 0500.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return folderFailure(FileError::Operation::createFolder, path);
    // A folder made under a wide umask, or by an earlier version of the host, is narrowed; one
    // that cannot be (someone else's) is not the host's to use.
    if (created ? ::fchmod(fd.get(), FileSystem::privateFolderMode) != 0 : !narrow(fd.get(), status)) {
        return folderFailure(FileError::Operation::createFolder, path);
    }
    return std::pair{std::move(fd), created};
}

}  // namespace

// The root may be reached through links and, if it exists, keeps its mode; the names below it go
// through the stricter openComponent. Empty parts are skipped, so "a//b/" opens a and then b, an
// empty relative path gives the root itself, and ".." fails with EINVAL.
std::expected<PrivateFolder, FileError> PrivateFolder::open(const QString& root, const QString& relative,
                                                            Missing missing) {
    const QString rootPath = QDir::cleanPath(root);
    bool created = false;
    if (missing == Missing::create) {
        // Has to be asked before createDirectories, which succeeds alike for a new folder and an
        // existing one.
        created = !FileSystem::exists(rootPath);
        if (auto made = FileSystem::createDirectories(rootPath); !made) return std::unexpected(made.error());
    }
    FileDescriptor fd(::open(encodedName(rootPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return folderFailure(
            missing == Missing::create ? FileError::Operation::createFolder : FileError::Operation::read, rootPath);
    }
    PrivateFolder folder(rootPath, std::move(fd), created);
    for (const QString& name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Each name is opened relative to the folder reached so far, never by its full path, so a
        // parent swapped for a link meanwhile has no effect.
        auto next = folder.folder(name, missing);
        if (!next) return std::unexpected(next.error());
        folder = std::move(*next);
    }
    return folder;
}

// For "/a/b/key" the folder "/a/b" is opened as a root and "key" is held in it. A path ending in a
// slash leaves an empty file name, which fails with EINVAL.
std::expected<void, FileError> PrivateFolder::holdPrivateFileAt(const QString& path) {
    const QFileInfo file(path);
    auto folder = open(file.absolutePath());
    if (!folder) return std::unexpected(folder.error());
    return folder->holdPrivateFile(file.fileName());
}

// Asks the kernel first where the open folder stands now, which holds even after a rename. Failing
// that, it resolves the stored path, and as a last resort returns that path as it is.
QString PrivateFolder::resolvedPath() const {
    char resolved[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd_.get());
    // readlink adds no terminating null and cuts a long path silently, so a result that fills the
    // whole buffer counts as a failure.
    if (const ssize_t length = ::readlink(link.constData(), resolved, sizeof resolved);
        length > 0 && static_cast<std::size_t>(length) < sizeof resolved && resolved[0] == '/') {
        return QFile::decodeName(QByteArray(resolved, length));
    }
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(encodedName(path_).constData(), nullptr), &std::free);
    return real ? QFile::decodeName(real.get()) : path_;
}

QString PrivateFolder::filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

std::expected<PrivateFolder, FileError> PrivateFolder::folder(const QString& name, Missing missing) const {
    const QString path = filePath(name);
    auto opened = openComponent(fd_.get(), name, path, missing);
    if (!opened) return std::unexpected(opened.error());
    return PrivateFolder(path, std::move(opened->first), opened->second);
}

// The bytes go into a temporary file in this folder, which is closed and then renamed onto the
// name, so a reader finds the old content or the new, never a part. On failure the temporary file
// is removed.
std::expected<void, FileError> PrivateFolder::writeAtomically(const QString& name, std::string_view bytes,
                                                              const AtomicWrite& how) const {
    const QString target = filePath(name);
    if (!isPlainName(name)) return folderFailure(FileError::Operation::write, target, EINVAL);
    const int folder = fd_.get();
    QByteArray temporary;
    // Starting with EEXIST lets the loop make its first attempt. After that only a name clash
    // leads to another try; a full disk, say, ends the loop at once with its own error.
    std::expected<FileDescriptor, int> file = std::unexpected(EEXIST);
    for (int attempt = 0; attempt < temporaryNameAttempts && !file && file.error() == EEXIST; ++attempt) {
        temporary = encodedName(temporaryName(name));
        file = FileSystem::createWritten(folder, temporary.constData(), bytes, how.permissions, how.durable);
    }
    if (!file) return folderFailure(FileError::Operation::write, target, file.error());
    const auto discard = [&](FileError::Operation operation) {
        // Saved before the unlink, which could replace the error being reported.
        const int code = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        return folderFailure(operation, target, code);
    };
    // Unflushed, a late write error shows at the close.
    if (!file->close()) return discard(FileError::Operation::write);
    if (FileSystem::renameWithin(folder, temporary.constData(), encodedName(name).constData(), how.mode) != 0) {
        return discard(how.mode == FileSystem::WriteMode::createNew ? FileError::Operation::create
                                                                    : FileError::Operation::replace);
    }
    if (how.durable) ::fsync(folder);  // the rename lasts; a failure here loses nothing written
    return {};
}

std::expected<FileDescriptor, FileError> PrivateFolder::openToRead(const QString& name) const {
    const QString path = filePath(name);
    if (!isPlainName(name)) return folderFailure(FileError::Operation::read, path, EINVAL);
    const QByteArray file = encodedName(name);
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever; the check for a
    // regular file then turns it away.
    FileDescriptor fd(::openat(fd_.get(), file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return openFailure(FileError::Operation::read, fd_.get(), file, path);
    struct stat status {};
    // The kind is read from the descriptor, so the file checked is the one that gets read, even if
    // the name is given to another file meanwhile.
    if (::fstat(fd.get(), &status) != 0) return folderFailure(FileError::Operation::read, path);
    if (!S_ISREG(status.st_mode))
        return folderFailure(FileError::Operation::read, path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    return fd;
}

std::expected<std::string, FileError> PrivateFolder::readText(const QString& name) const {
    auto fd = openToRead(name);
    if (!fd) return std::unexpected(fd.error());
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return folderFailure(FileError::Operation::read, filePath(name));
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Checked once the text is complete, since a character of several bytes may be split between
    // two reads of 65536 bytes.
    if (!UTF8::isWellFormed(text)) return folderFailure(FileError::Operation::read, filePath(name), EILSEQ);
    return text;
}

namespace {

// The regular file `name` in the folder, opened with `flags` and created private when missing.
std::expected<FileDescriptor, FileError> openPrivateFile(int folder, const QString& name, const QString& path,
                                                         int flags) {
    if (!isPlainName(name)) return folderFailure(FileError::Operation::write, path, EINVAL);
    const QByteArray file = encodedName(name);
    // Without O_EXCL or O_TRUNC an existing file is opened with its bytes kept. The mode given
    // applies to a new file alone; an existing one is narrowed further down.
    FileDescriptor fd(::openat(folder, file.constData(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                               FileSystem::privateFileMode));
    if (!fd.valid()) return openFailure(FileError::Operation::write, folder, file, path);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return folderFailure(FileError::Operation::write, path);
    if (!S_ISREG(status.st_mode)) return folderFailure(FileError::Operation::write, path, EINVAL);
    if (!narrow(fd.get(), status)) return folderFailure(FileError::Operation::write, path);
    // Back to blocking: the flag was there only so that opening a planted FIFO cannot hang.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// With O_APPEND the kernel moves to the end of the file at each write, so bytes added by another
// writer in the meantime are not overwritten.
std::expected<FileDescriptor, FileError> PrivateFolder::openToAppend(const QString& name) const {
    return openPrivateFile(fd_.get(), name, filePath(name), O_WRONLY | O_APPEND);
}

// Opening does the work: a missing file is created empty, an existing one loses the permissions of
// group and others, and the descriptor is then let go of without reading or writing.
std::expected<void, FileError> PrivateFolder::holdPrivateFile(const QString& name) const {
    auto fd = openPrivateFile(fd_.get(), name, filePath(name), O_RDONLY);
    if (!fd) return std::unexpected(fd.error());
    return {};
}

std::expected<struct stat, FileError> PrivateFolder::statusOf(const QString& name) const {
    const QString path = filePath(name);
    if (!isPlainName(name)) return folderFailure(FileError::Operation::read, path, EINVAL);
    struct stat status {};
    // A symbolic link is reported as a link, not as what it points at. As nothing is opened, this
    // also works for a file the user may not read.
    if (::fstatat(fd_.get(), encodedName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return folderFailure(FileError::Operation::read, path);
    }
    return status;
}

// Replaces a file already standing at the new name. Unlike a durable writeAtomically it does not
// sync the folder, so the rename may be lost in a crash.
std::expected<void, FileError> PrivateFolder::rename(const QString& from, const QString& to) const {
    if (!isPlainName(from) || !isPlainName(to))
        return folderFailure(FileError::Operation::replace, filePath(to), EINVAL);
    if (::renameat(fd_.get(), encodedName(from).constData(), fd_.get(), encodedName(to).constData()) != 0) {
        return folderFailure(FileError::Operation::replace, filePath(to));
    }
    return {};
}

std::expected<void, FileError> PrivateFolder::remove(const QString& name) const {
    const QString path = filePath(name);
    if (!isPlainName(name)) return folderFailure(FileError::Operation::remove, path, EINVAL);
    // Without AT_REMOVEDIR a folder is refused, and a symbolic link is removed itself, not its
    // destination. A missing name is a failure with ENOENT.
    if (::unlinkat(fd_.get(), encodedName(name).constData(), 0) != 0)
        return folderFailure(FileError::Operation::remove, path);
    return {};
}

std::expected<QStringList, FileError> PrivateFolder::entryNames() const {
    // A description of its own: a listing moves the position of the descriptor it reads.
    const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return folderFailure(FileError::Operation::list, path_);
    // From here closedir closes the descriptor too; it is closed by hand only when fdopendir
    // failed and did not take it over.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listed), ::closedir);
    if (!directory) {
        const int code = errno;
        ::close(listed);
        return folderFailure(FileError::Operation::list, path_, code);
    }
    QStringList names;
    // readdir returns null both at the end and on an error, so errno has to be zero beforehand to
    // tell them apart after the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name(entry->d_name);
        // Hidden names are kept, so the temporary file of a write under way can show up in the
        // list.
        if (name != "." && name != "..") names.push_back(QFile::decodeName(entry->d_name));
    }
    if (errno != 0) return folderFailure(FileError::Operation::list, path_);
    return names;
}

}  // namespace corvane
