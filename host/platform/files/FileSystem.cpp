#include "host/platform/files/FileSystem.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace corvane::FileSystem {

namespace {

std::unexpected<FileError> failure(FileError::Operation operation, const QString& path, int code = errno) {
    return std::unexpected(FileError{operation, path, code});
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a late write error shows here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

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
void syncFolderOf(const QByteArray& path) {
    const QByteArray folder = native(QFileInfo(QFile::decodeName(path)).absolutePath());
    Descriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) ::fsync(directory.get());
}

}  // namespace

bool exists(const QString& path) {
    struct stat status {};
    return ::stat(native(path).constData(), &status) == 0;
}

std::expected<std::string, FileError> readText(const QString& path) {
    Descriptor file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return failure(FileError::Operation::read, path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return failure(FileError::Operation::read, path);
    if (S_ISDIR(status.st_mode)) return failure(FileError::Operation::read, path, EISDIR);

    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(FileError::Operation::read, path);
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
        return failure(FileError::Operation::read, path, EILSEQ);
    }
    return text;
}

std::expected<void, FileError> createDirectories(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(native(path).toStdString()), error);
    if (error) return failure(FileError::Operation::createFolder, path, error.value());
    return {};
}

std::expected<void, FileError> writeAtomically(const QString& targetPath, const QString& temporaryPath,
                                               std::string_view bytes, WriteMode mode,
                                               const std::function<bool()>& mayReplace) {
    const QByteArray target = native(targetPath);
    const QByteArray temporary = native(temporaryPath);

    // A leftover from a crash, or a link planted there, must not receive the text.
    if (::unlink(temporary.constData()) != 0 && errno != ENOENT) {
        return failure(FileError::Operation::write, temporaryPath);
    }
    struct stat existing {};
    const bool keepMode = mode == WriteMode::replaceExisting && ::stat(target.constData(), &existing) == 0;

    Descriptor file(
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666));
    if (!file.valid()) return failure(FileError::Operation::write, temporaryPath);
    auto discard = [&](FileError::Operation operation, const QString& path) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failure(operation, path, code);
    };
    if (keepMode && ::fchmod(file.get(), existing.st_mode & 07777) != 0) {
        return discard(FileError::Operation::write, temporaryPath);
    }
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close()) {
        return discard(FileError::Operation::write, temporaryPath);
    }
    if (mayReplace && !mayReplace()) {
        errno = ECANCELED;
        return discard(FileError::Operation::replace, targetPath);
    }

    if (mode == WriteMode::replaceExisting) {
        if (::rename(temporary.constData(), target.constData()) != 0) {
            return discard(FileError::Operation::replace, targetPath);
        }
    } else if (renameWithoutReplacing(temporary.constData(), target.constData()) != 0) {
        return discard(FileError::Operation::create, targetPath);
    }
    syncFolderOf(target);
    return {};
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

}  // namespace corvane::FileSystem
