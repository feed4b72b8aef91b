#pragma once

// What the window tests read from the test display: the window manager's view of a window,
// and screenshots for a reviewer.

#include "tests/host/support/EventLoop.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace corvane::host_test {

// The windows run on the test X server with its window manager.
inline bool onTestDesktop() {
    return !qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP") &&
           QGuiApplication::platformName() == QLatin1String("xcb");
}

// Properties of a window as the X server holds them.
class X11WindowProperties {
public:
    X11WindowProperties() {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) connection_ = x11->connection();
    }

    // The names of the atoms listed in a property of type ATOM (such as _NET_WM_STATE).
    std::vector<std::string> atoms(WId window, const char* property) const {
        std::vector<std::string> names;
        if (!connection_) return names;
        const xcb_atom_t atom = intern(property);
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window), atom, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (!reply) return names;
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i) names.push_back(name(values[i]));
        std::free(reply);
        return names;
    }

    // The 32-bit values of a property of any type (such as _MOTIF_WM_HINTS).
    std::vector<std::uint32_t> values(WId window, const char* property) const {
        std::vector<std::uint32_t> result;
        if (!connection_) return result;
        auto* reply = xcb_get_property_reply(connection_,
                                             xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window),
                                                              intern(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                             nullptr);
        if (!reply) return result;
        if (reply->format == 32) {
            const auto* begin = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            result.assign(begin, begin + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return result;
    }

    // The screen's root window, where the window manager lists the windows it manages.
    WId root() const {
        if (!connection_) return 0;
        return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }

    // The window's own size on the X server, without the window manager's frame.
    QSize size(WId window) const {
        if (!connection_) return {};
        auto* reply = xcb_get_geometry_reply(connection_,
                                             xcb_get_geometry(connection_, static_cast<xcb_window_t>(window)), nullptr);
        if (!reply) return {};
        const QSize result(reply->width, reply->height);
        std::free(reply);
        return result;
    }

private:
    xcb_atom_t intern(const char* property) const {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(property)), property),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::string name(xcb_atom_t atom) const {
        auto* reply = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
        if (!reply) return {};
        std::string result(xcb_get_atom_name_name(reply),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
        std::free(reply);
        return result;
    }

    xcb_connection_t* connection_ = nullptr;
};

// Saves the picture as <name>.png in the build's screenshot folder, for a reviewer.
inline bool saveScreenshot(const QPixmap& picture, const QString& name) {
    QDir folder(QStringLiteral(CORVANE_SCREENSHOTS_DIR));
    return folder.mkpath(QStringLiteral(".")) && picture.save(folder.filePath(name + QStringLiteral(".png")));
}

// Saves what the screen shows of the window, its title bar included, as <name>.png in the
// build's screenshot folder, and returns the file's path (empty when it could not be saved).
inline QString saveScreenshot(QWidget& window, const QString& name) {
    // Let the window manager frame the window and the window paint itself.
    processEventsFor(std::chrono::milliseconds{300});
    QDir folder(QStringLiteral(CORVANE_SCREENSHOTS_DIR));
    if (!folder.mkpath(QStringLiteral("."))) return {};
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    return shot.save(path) ? path : QString();
}

}  // namespace corvane::host_test
