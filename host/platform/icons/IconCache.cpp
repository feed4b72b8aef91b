#include "host/platform/icons/IconCache.h"

#include "host/platform/files/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cstdio>

namespace corvane {

namespace {

// What an entry is valid for: the image file (its path, size and modification time), the size
// drawn and the Qt that drew it. Absent when the file cannot be read.
std::optional<QByteArray> stampOf(const QString& file, int size) {
    struct stat status {};
    const QByteArray path = QFile::encodeName(file);
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return QByteArray::number(size) + ' ' + QByteArray::number(static_cast<qint64>(status.st_size)) + ' ' +
           QByteArray::number(static_cast<qint64>(status.st_mtim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qint64>(status.st_mtim.tv_nsec)) + ' ' + qVersion() + ' ' +
           path.toPercentEncoding();
}

bool isBase64Digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whether `text` is padded base64 throughout.
bool isBase64(QByteArrayView text) {
    if (text.size() % 4 != 0) return false;
    const qsizetype padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
    return std::all_of(text.begin(), text.end() - padding, isBase64Digit);
}

// Whether `text` is base64 of a whole PNG image: its signature first, its end chunk last.
// Only those ends are decoded: a start draws every launch button's icon from here.
bool isEncodedPNG(const QByteArray& text) {
    constexpr qsizetype endLength = 16;  // whole base64 groups holding the last 8 bytes
    if (text.size() < 2 * endLength || !isBase64(text)) return false;
    const QByteArray head = QByteArray::fromBase64(text.first(endLength));
    const QByteArray tail = QByteArray::fromBase64(text.last(endLength));
    return head.startsWith("\x89PNG\r\n\x1a\n") && tail.endsWith("IEND\xae\x42\x60\x82");
}

}  // namespace

std::optional<std::string> IconCache::icon(const QString& file, int size,
                                           const std::function<std::optional<std::string>()>& draw) {
    const std::optional<QByteArray> stamp = stampOf(file, size);
    if (!stamp) return draw();
    const QByteArray name =
        QCryptographicHash::hash(QFile::encodeName(file) + '@' + QByteArray::number(size), QCryptographicHash::Sha1)
            .toHex();
    const QString entry = QLatin1String(name) + QStringLiteral(".icon");
    // The cache's folder is the host's own (private, never followed when a link), the folder
    // above it the user's.
    const QFileInfo folderInfo(folder_);
    auto folder = PrivateFolder::open(folderInfo.path(), folderInfo.fileName(), PrivateFolder::Missing::fail);

    if (folder) {
        if (auto kept = folder->openToRead(entry)) {
            QFile reader;
            if (reader.open(kept->get(), QIODevice::ReadOnly)) {
                const QByteArray contents = reader.readAll();
                const qsizetype lineEnd = contents.indexOf('\n');
                if (lineEnd >= 0 && contents.first(lineEnd) == *stamp) {
                    const QByteArray text = contents.sliced(lineEnd + 1);
                    if (isEncodedPNG(text)) return text.toStdString();
                }
            }
        }
    }

    std::optional<std::string> drawn = draw();
    if (!drawn) return drawn;
    if (!folder && folder.error().notFound()) {
        folder = PrivateFolder::open(folderInfo.path(), folderInfo.fileName(), PrivateFolder::Missing::create);
    }
    if (!folder) return drawn;
    // Written beside the entry under a name of its own and renamed over it, so a reader meets a
    // whole entry or none. Not flushed: a lost entry is drawn again.
    const QByteArray contents = *stamp + '\n' + QByteArray::fromStdString(*drawn);
    (void)folder->writeAtomically(
        entry, std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())), {.durable = false});
    return drawn;
}

}  // namespace corvane
