/*
 * Reads the host's settings into a plain struct and writes back a single one, the portal's restore
 * token. Both directions open a fresh QSettings on the same file, so a load sees what an earlier
 * save stored, while a HostSettings already loaded does not change.
 */
#include "host/app/HostSettings.h"

#include "core/model/ProductInfo.h"
#include "host/platform/files/FileSystem.h"
#include "host/platform/files/PrivateFolder.h"
#include "host/platform/files/XdgLocations.h"
#include "host/platform/scripting/ProcessShortcutRunner.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <memory>

namespace corvane {

namespace {

// The user's settings file, read anew each time (its folder follows XDG_CONFIG_HOME).
std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(XdgLocations::applicationFolderName),
        QString::fromUtf8(ProductInfo::displayName.data(), static_cast<qsizetype>(ProductInfo::displayName.size())));
}

}  // namespace

HostSettings HostSettings::load() {
    const std::unique_ptr<QSettings> stored = userSettings();
    const QSettings& settings = *stored;
    HostSettings loaded;
    loaded.starterDeckURL = QUrl(settings.value(QLatin1String(starterDeckURLKey)).toString());
    // Only a missing key keeps the default code; a key that is present but empty replaces it with
    // an empty string.
    if (const QVariant code = settings.value(QLatin1String(testModePairingCodeKey)); code.isValid())
        loaded.testModePairingCode = code.toString().toStdString();
    loaded.devTools = DevToolsSettings::fromSettings(settings);
    loaded.favicons = FaviconSettings::fromSettings(settings);
    loaded.shortcutTool = ProcessShortcutRunner::toolFromSettings(settings);
    loaded.remoteDesktopRestoreToken = settings.value(QLatin1String(remoteDesktopRestoreTokenKey)).toString();
    return loaded;
}

void HostSettings::saveRemoteDesktopRestoreToken(const QString& token) {
    // Constructing the object and asking for its file name stores nothing yet, so the check below
    // can still stop the save before Qt touches the file.
    const std::unique_ptr<QSettings> settings = userSettings();
    // Qt writes the file by its path: it must be the host's own, private, and no link.
    if (!PrivateFolder::holdPrivateFileAt(settings->fileName())) return;
    (void)FileSystem::makePrivate(QFileInfo(settings->fileName()).path());
    settings->setValue(QLatin1String(remoteDesktopRestoreTokenKey), token);
    // Writes the token out now instead of leaving it to Qt's later flush.
    settings->sync();
}

}  // namespace corvane
