#include "host/platform/QtWindowGrabber.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

namespace corvane {

std::expected<void, std::string> QtWindowGrabber::display() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("xcb") || !QGuiApplication::primaryScreen())
        return std::unexpected("No X display to capture windows from");
    return {};
}

std::expected<GrabbedWindow, std::string> QtWindowGrabber::grab(std::uint32_t windowId) {
    if (auto available = display(); !available) return std::unexpected(available.error());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap pixels = screen->grabWindow(windowId);
    if (pixels.isNull()) return std::unexpected("The window's pixels could not be read");
    // Every screen of an X display has the same device-pixel ratio unless one is set per screen.
    return GrabbedWindow{pixels.toImage(), screen->devicePixelRatio()};
}

}  // namespace corvane
