#include "host/app/LoginItem.h"

#include "core/model/ProductInfo.h"
#include "host/platform/files/PrivateFolder.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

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
    // The autostart folder is the user's (created private when missing); the entry is written
    // to a new file and renamed over the old one, a link there replaced, never written through.
    // The user's own session reads it; nobody else needs to.
    const QFileInfo entry(entryPath_);
    auto folder = PrivateFolder::open(entry.path());
    if (!folder) return std::unexpected(QString::fromStdString(folder.error().describe()));
    const QByteArray text =
        QStringLiteral(
            "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nIcon=%3\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n")
            .arg(fromView(ProductInfo::displayName), execValue(program_), fromView(ProductInfo::bundleIdentifier))
            .toUtf8();
    if (auto written = folder->writeAtomically(
            entry.fileName(), std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        !written) {
        return std::unexpected(QString::fromStdString(written.error().describe()));
    }
    return {};
}

std::expected<void, QString> LoginItem::unregisterItem() {
    const QFileInfo entry(entryPath_);
    auto folder = PrivateFolder::open(entry.path(), {}, PrivateFolder::Missing::fail);
    if (!folder && folder.error().notFound()) return {};
    if (!folder) return std::unexpected(QString::fromStdString(folder.error().describe()));
    // A link there goes as a file would; what it leads to stays.
    if (auto removed = folder->remove(entry.fileName()); !removed && !removed.error().notFound()) {
        return std::unexpected(QString::fromStdString(removed.error().describe()));
    }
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
