/*
 * Builds and raises the fixed-size windows that stay above others. createWindow() wraps the
 * content in a parentless window, places it and shows it; bringToFrontIfVisible() raises such a
 * window again, and its false result tells the caller to build a new one.
 */
#include "host/views/FloatingWindowHelper.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace corvane::FloatingWindowHelper {

namespace {

constexpr Qt::WindowFlags floatingWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;

// The pointer may lie on no screen, and there may be no primary screen either, so the result can
// be null.
QScreen* screenUnderPointer() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

bool bringToFrontIfVisible(QWidget* window) {
    if (!window || !window->isVisible()) return false;
    // Qt counts a minimized window as visible, so it has to be restored before raising it has an
    // effect.
    if (window->isMinimized()) window->showNormal();
    bringToFront(*window);
    return true;
}

QWidget* createWindow(const QString& title, QWidget* content, QSize size) {
    auto* window = new QWidget(nullptr, floatingWindowFlags);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The host lives in the tray; closing one of its windows must not end it.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    window->setFixedSize(size);
    if (QScreen* screen = screenUnderPointer()) {
        // Centre minus half the window gives the top left corner: on a 1920 by 1080 area at the
        // origin, a 440 by 300 window goes to (959, 539) - (219, 149) = (740, 390).
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    bringToFront(*window);
    return window;
}

}  // namespace corvane::FloatingWindowHelper
