#pragma once

#include "host/platform/files/FileError.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file operations the host's services build on. Paths are absolute or relative to the
// process's current folder; errors carry the system's error number.
namespace corvane::FileSystem {

enum class WriteMode {
    // The target is replaced in one step if it exists; it keeps its permission bits.
    replaceExisting,
    // The write fails with an "already exists" error if anything stands at the target, even
    // a file created while the text was being written.
    createNew,
};

// Whether something exists at the path; symbolic links are followed, so a dangling link
// reports false.
bool exists(const QString& path);

// The whole file as UTF-8 text; a file that is not valid UTF-8 fails with EILSEQ.
std::expected<std::string, FileError> readText(const QString& path);

// Creates the folder and any missing parents; an existing folder is fine.
std::expected<void, FileError> createDirectories(const QString& path);

// Writes `bytes` to `temporaryPath` (a file in the target's folder that nothing else uses),
// flushes it to disk and renames it onto `targetPath`, so readers see either the old file or
// the new one, never a part. A file left at `temporaryPath` by an earlier crash is replaced;
// on failure the temporary file is removed and the target is as it was.
//
// `mayReplace`, when given, is asked once the new bytes are on disk, right before the rename;
// false discards them, leaves the target as it is and fails with ECANCELED.
std::expected<void, FileError> writeAtomically(const QString& targetPath, const QString& temporaryPath,
                                               std::string_view bytes, WriteMode mode,
                                               const std::function<bool()>& mayReplace = {});

std::expected<void, FileError> removeFile(const QString& path);

// The names in a folder ("." and ".." left out), in no particular order.
std::expected<QStringList, FileError> entryNames(const QString& folder);

// The destination text stored in the symbolic link at `path` (one level, as written in the
// link, possibly relative); absent when `path` is not a symbolic link.
std::optional<QString> symbolicLinkDestination(const QString& path);

}  // namespace corvane::FileSystem
