#include "host/app/HostSettings.h"

#include "core/model/ProductInfo.h"
#include "host/platform/ProcessShortcutRunner.h"
#include "host/platform/XdgLocations.h"

#include <QtCore/QSettings>

namespace corvane {

HostSettings HostSettings::load() {
    const QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(XdgLocations::applicationFolderName),
        QString::fromUtf8(ProductInfo::displayName.data(), static_cast<qsizetype>(ProductInfo::displayName.size())));
    HostSettings loaded;
    loaded.starterDeckURL = QUrl(settings.value(QLatin1String(starterDeckURLKey)).toString());
    if (const QVariant code = settings.value(QLatin1String(testModePairingCodeKey)); code.isValid())
        loaded.testModePairingCode = code.toString().toStdString();
    loaded.devTools = DevToolsSettings::fromSettings(settings);
    loaded.favicons = FaviconSettings::fromSettings(settings);
    loaded.shortcutTool = ProcessShortcutRunner::toolFromSettings(settings);
    return loaded;
}

}  // namespace corvane
