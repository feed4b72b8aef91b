#include "host/platform/desktop/QtDesktopOpener.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace corvane {

bool QtDesktopOpener::openPath(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtDesktopOpener::openURL(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

}  // namespace corvane
