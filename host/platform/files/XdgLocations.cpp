/*
 * Works out the base folders from the environment, falling back to fixed places under the home
 * folder. The four base folder functions share one rule in fromEnvironment, and the application
 * folders are built on top of them. Nothing is cached, so a changed variable shows in the next
 * call.
 */
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <pwd.h>
#include <unistd.h>

namespace corvane::XdgLocations {

namespace {

QString fromEnvironment(const char* variable, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    // An unset, empty or relative value is not an absolute path, so all three take the default.
    if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(homeDirectory() + '/' + fallbackUnderHome);
}

}  // namespace

QString homeDirectory() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return QDir::cleanPath(home);
    // The entry belongs to the C library and a later lookup may overwrite it, so its folder is
    // copied into a QString at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
    }
    return QDir::rootPath();
}

QString dataHome() { return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share")); }

QString configHome() { return fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString cacheHome() { return fromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache")); }

QString stateHome() { return fromEnvironment("XDG_STATE_HOME", QStringLiteral(".local/state")); }

QString applicationDataDirectory() { return dataHome() + '/' + QLatin1String(applicationFolderName); }

QString applicationStateDirectory() { return stateHome() + '/' + QLatin1String(applicationFolderName); }

QStringList dataDirectories() {
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) folders.push_back(QDir::cleanPath(folder));
    }
    // Relative entries were dropped one by one; the defaults step in only when no absolute one is
    // left.
    if (folders.isEmpty()) folders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return folders;
}

}  // namespace corvane::XdgLocations
