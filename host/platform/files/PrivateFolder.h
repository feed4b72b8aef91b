#pragma once

#include "host/platform/files/FileDescriptor.h"
#include "host/platform/files/FileError.h"
#include "host/platform/files/FileSystem.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <expected>
#include <string>
#include <string_view>

namespace corvane {

// How PrivateFolder::writeAtomically writes.
struct AtomicWrite {
    FileSystem::WriteMode mode = FileSystem::WriteMode::replaceExisting;
    // The written file's permission bits, whatever the umask.
    unsigned permissions = FileSystem::privateFileMode;
    // Flushes the file before it takes its name, and the folder after: off for files the host
    // can make again (a cache), whose loss in a crash costs nothing.
    bool durable = true;
};

// A folder of the host's own, held open, so that what is done in it stays in it: every file and
// folder in it is reached from the folder's descriptor (openat, mkdirat, renameat), never
// through a symbolic link. A link found where the host keeps its own files is refused: the
// operation fails with ELOOP and a "[SECURITY]" log line names the link. Folders it creates or
// meets are private (0700), files it creates private (0600) unless told otherwise.
//
// The folders above it are the user's: they are followed as the user set them up (a home folder
// or a config folder may well be a link) and never narrowed.
//
// Names given to its methods are single path components; anything else fails with EINVAL.
class PrivateFolder {
public:
    enum class Missing { create, fail };

    // The folder `relative` (one or more components, "" for `root` itself) below `root`. `root`
    // is followed, and created with its missing parents (0700) unless `missing` says fail; each
    // component of `relative` is opened without following a link, created (0700) when missing
    // and narrowed to 0700 when wider.
    static std::expected<PrivateFolder, FileError> open(const QString& root, const QString& relative = {},
                                                        Missing missing = Missing::create);

    // For a library that writes a file by its path (Qt's settings): the file's folder (created
    // when missing) is taken as it is, the file is the host's own. Creates the file (0600) when
    // missing and narrows it when wider; a link there is refused (logged), and the caller then
    // leaves its write undone.
    static std::expected<void, FileError> holdPrivateFileAt(const QString& path);

    PrivateFolder(PrivateFolder&&) noexcept = default;
    PrivateFolder& operator=(PrivateFolder&&) noexcept = default;

    // The path it was opened by (its root as given, then its components).
    const QString& path() const { return path_; }
    // The folder's path with no link in it, as the system names the folder held open.
    QString resolvedPath() const;
    // Whether opening it created its last folder.
    bool created() const { return created_; }
    int descriptor() const { return fd_.get(); }
    // The path of `name` in it.
    QString filePath(const QString& name) const;

    // The folder `name` in it, as open does for one component of `relative`.
    std::expected<PrivateFolder, FileError> folder(const QString& name, Missing missing = Missing::create) const;

    // Writes `bytes` to a new file of a name of its own (created exclusively, never through a
    // link), then renames it to `name`, so that a reader meets the old file or the new one,
    // never a part of either. What stands at `name` is replaced without being followed, or, with
    // WriteMode::createNew, kept: the write then fails with EEXIST. On failure nothing is left
    // behind and `name` is as it was.
    std::expected<void, FileError> writeAtomically(const QString& name, std::string_view bytes,
                                                   const AtomicWrite& how = {}) const;

    // The regular file `name`, opened to read; a link there is refused.
    std::expected<FileDescriptor, FileError> openToRead(const QString& name) const;
    // The whole regular file `name` as UTF-8 text (EILSEQ when it is not); a link is refused.
    std::expected<std::string, FileError> readText(const QString& name) const;
    // The regular file `name`, created private (0600) when missing and narrowed to 0600 when
    // wider, opened to append; a link there is refused.
    std::expected<FileDescriptor, FileError> openToAppend(const QString& name) const;
    // Makes sure the regular file `name` exists, created private (0600) when missing and
    // narrowed to 0600 when wider, for a library that opens it by its path; a link is refused.
    std::expected<void, FileError> holdPrivateFile(const QString& name) const;

    // What stands at `name`, a link not followed; ENOENT when nothing does.
    std::expected<struct stat, FileError> statusOf(const QString& name) const;
    // Renames `from` to `to` in this folder, replacing what stands at `to` (never following it).
    std::expected<void, FileError> rename(const QString& from, const QString& to) const;
    // Removes the file (or link) `name`.
    std::expected<void, FileError> remove(const QString& name) const;
    // The names in the folder ("." and ".." left out), in no particular order.
    std::expected<QStringList, FileError> entryNames() const;

private:
    PrivateFolder(QString path, FileDescriptor fd, bool created)
        : path_(std::move(path)), fd_(std::move(fd)), created_(created) {}

    QString path_;
    FileDescriptor fd_;
    bool created_ = false;
};

}  // namespace corvane
