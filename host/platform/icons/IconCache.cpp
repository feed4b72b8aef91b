#include "host/platform/icons/IconCache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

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

// Whether `text` is base64 of a whole PNG image: its signature first, its end chunk last.
bool isEncodedPNG(const QByteArray& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.startsWith("\x89PNG\r\n\x1a\n") &&
           decoded.decoded.endsWith("IEND\xae\x42\x60\x82");
}

}  // namespace

std::optional<std::string> IconCache::icon(const QString& file, int size,
                                           const std::function<std::optional<std::string>()>& draw) {
    const std::optional<QByteArray> stamp = stampOf(file, size);
    if (!stamp) return draw();
    const QByteArray name =
        QCryptographicHash::hash(QFile::encodeName(file) + '@' + QByteArray::number(size), QCryptographicHash::Sha1)
            .toHex();
    const QString entry = folder_ + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".icon");

    QFile kept(entry);
    if (kept.open(QIODevice::ReadOnly)) {
        const QByteArray contents = kept.readAll();
        const qsizetype lineEnd = contents.indexOf('\n');
        if (lineEnd >= 0 && contents.first(lineEnd) == *stamp) {
            const QByteArray text = contents.sliced(lineEnd + 1);
            if (isEncodedPNG(text)) return text.toStdString();
        }
    }

    std::optional<std::string> drawn = draw();
    if (!drawn) return drawn;
    // Written beside the entry and renamed over it, so a reader meets a whole entry or none.
    const QString temporary = entry + QStringLiteral(".%1.tmp").arg(::getpid());
    QFile out(temporary);
    if (!QDir().mkpath(folder_) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return drawn;
    const QByteArray contents = *stamp + '\n' + QByteArray::fromStdString(*drawn);
    const bool written = out.write(contents) == contents.size() && out.flush();
    out.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(entry).constData()) != 0)
        QFile::remove(temporary);
    return drawn;
}

}  // namespace corvane
