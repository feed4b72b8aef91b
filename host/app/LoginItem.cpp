#include "host/app/LoginItem.h"

#include "core/model/ProductInfo.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace corvane {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Whether the entry's main group sets Hidden to true.
bool isHidden(const QByteArray& entry) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == "Hidden") return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
}

}  // namespace

LoginItem::LoginItem(QString entryPath, QString program)
    : entryPath_(std::move(entryPath)), program_(std::move(program)) {}

LoginItem LoginItem::forApplication() {
    return LoginItem(XdgLocations::configHome() + QStringLiteral("/autostart/") +
                         fromView(ProductInfo::bundleIdentifier) + QStringLiteral(".desktop"),
                     installedProgram().value_or(QCoreApplication::applicationFilePath()));
}

std::optional<QString> LoginItem::installedProgram() {
    const QString entryName =
        QStringLiteral("/applications/") + fromView(ProductInfo::bundleIdentifier) + QStringLiteral(".desktop");
    QStringList folders{XdgLocations::dataHome()};
    folders += XdgLocations::dataDirectories();
    for (const QString& folder : folders) {
        QFile entry(folder + entryName);
        if (!entry.open(QIODevice::ReadOnly)) continue;
        // TryExec holds the program's path as it is, without the quoting of Exec.
        for (const QByteArray& rawLine : entry.readAll().split('\n')) {
            const QByteArray line = rawLine.trimmed();
            if (!line.startsWith("TryExec=")) continue;
            const QString program = QString::fromUtf8(line.mid(8).trimmed());
            if (QFileInfo(program).isExecutable()) return program;
        }
    }
    return std::nullopt;
}

bool LoginItem::isEnabled() const {
    QFile entry(entryPath_);
    if (!entry.open(QIODevice::ReadOnly)) return false;
    return !isHidden(entry.readAll());
}

std::expected<void, QString> LoginItem::registerItem() {
    if (!QDir().mkpath(QFileInfo(entryPath_).path()))
        return std::unexpected(QStringLiteral("cannot create the folder of %1").arg(entryPath_));
    QSaveFile entry(entryPath_);
    if (!entry.open(QIODevice::WriteOnly)) return std::unexpected(entry.errorString());
    // The user's own session reads it; nobody else needs to.
    entry.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text =
        QStringLiteral(
            "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nIcon=%3\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n")
            .arg(fromView(ProductInfo::displayName), execValue(program_), fromView(ProductInfo::bundleIdentifier));
    entry.write(text.toUtf8());
    if (!entry.commit()) return std::unexpected(entry.errorString());
    return {};
}

std::expected<void, QString> LoginItem::unregisterItem() {
    QFile entry(entryPath_);
    if (!entry.exists() && !QFileInfo(entryPath_).isSymLink()) return {};
    if (!entry.remove()) return std::unexpected(entry.errorString());
    return {};
}

QString LoginItem::execValue(const QString& program) {
    QString argument = program;
    for (const QString& reserved :
         {QStringLiteral("\\"), QStringLiteral("\""), QStringLiteral("`"), QStringLiteral("$")})
        argument.replace(reserved, QLatin1Char('\\') + reserved);
    // The value is a string of the entry too: its backslashes are escaped once more, and a
    // percent sign is a field code unless doubled.
    QString value = QLatin1Char('"') + argument + QLatin1Char('"');
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return value;
}

}  // namespace corvane
