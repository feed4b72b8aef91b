#pragma once

#include "host/views/MenuBarItem.h"

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPalette>

namespace corvane::MenuBarSymbols {

// The picture of a symbol name of the tray menu and icon, drawn in `color`; a null icon for a
// name we have no picture for.
QIcon icon(const QString& symbolName, const QColor& color, int side = 18);

// The colour a tint stands for; the palette's text colour for none.
QColor color(MenuBarItem::Tint tint, const QPalette& palette);

// The tray icon for `menuBarIconName`'s symbol: failures in red, warnings in orange, the phone
// in a grey that shows on dark and light panels alike.
QIcon trayIcon(const QString& symbolName);

}  // namespace corvane::MenuBarSymbols
