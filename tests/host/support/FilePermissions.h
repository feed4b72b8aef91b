#pragma once

#include <QtCore/QFile>
#include <QtCore/QString>

#include <sys/stat.h>

namespace corvane::host_test {

// The permission bits of the file or folder at `path` (links followed); 0 when there is none.
inline unsigned filePermissions(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// Sets them; false when that fails.
inline bool setFilePermissions(const QString& path, unsigned bits) {
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(bits)) == 0;
}

}  // namespace corvane::host_test
