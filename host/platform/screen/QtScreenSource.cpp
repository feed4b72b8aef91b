/*
 * Reports Qt's screen count and primary screen name, and passes Qt's screen signals on to the
 * registered observers. The queries ask Qt afresh on each call; only the observer list is kept.
 */
#include "host/platform/screen/QtScreenSource.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace corvane {

namespace {

QGuiApplication* guiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

}  // namespace

QtScreenSource::QtScreenSource() {
    QGuiApplication* application = guiApplication();
    // Connections are made only here, so an application object created later brings no
    // notifications.
    if (!application) return;
    const auto changed = [this] { observers_.notify(); };
    // With context_ as receiver, the connections end when this object's members are destroyed.
    QObject::connect(application, &QGuiApplication::screenAdded, &context_, changed);
    QObject::connect(application, &QGuiApplication::screenRemoved, &context_, changed);
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, &context_, changed);
}

int QtScreenSource::screenCount() {
    if (!guiApplication()) return 0;
    return static_cast<int>(QGuiApplication::screens().size());
}

std::optional<std::string> QtScreenSource::primaryScreenName() {
    if (!guiApplication()) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    return primary->name().toStdString();
}

}  // namespace corvane
