#pragma once

// Reading a QR code image the way a phone's camera would, with zbarimg (zbar-tools).

#include <QtCore/QProcess>
#include <QtCore/QString>

#include <optional>
#include <string>

namespace corvane::host_test {

// What zbarimg reads from the image file; absent when it reads nothing or does not finish
// within 10 s.
inline std::optional<std::string> readQRCode(const QString& path) {
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(10000)) {
        zbar.kill();
        zbar.waitForFinished(1000);
        return std::nullopt;
    }
    if (zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace corvane::host_test
