#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>

class QWidget;

namespace corvane::FloatingWindowHelper {

// Raises the window and gives it the keyboard focus when it is shown; false when there is no
// window or it is not shown (never shown, or closed with its close box).
bool bringToFrontIfVisible(QWidget* window);

// A new window around `content` (which it takes), shown and focused: the title and a close
// button only, `size` logical pixels that the user cannot change, centred on the screen
// under the mouse pointer and kept above ordinary windows. Closing it only hides it, and it
// never ends the application. The caller owns the window.
QWidget* createWindow(const QString& title, QWidget* content, QSize size);

}  // namespace corvane::FloatingWindowHelper
