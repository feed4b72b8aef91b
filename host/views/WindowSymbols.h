#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

class QLabel;
class QWidget;

namespace corvane::WindowSymbols {

// The small pictures of the host's windows and tray menu, drawn here so they look the same on
// every desktop, whatever icon theme it has.
enum class Symbol {
    key,
    trash,
    checkmarkCircle,
    xmarkCircle,
    warningTriangle,
    infoCircle,
    exclamationCircle,
    phone,
    phoneWithWaves,
    wifi,
    qrcode,
    antenna,
};

// Symbols stand in frames this wide, so the text beside them lines up from row to row.
constexpr int frameWidth = 18;

// The symbol in `color`, `side` logical pixels square, sharp at the screen's pixel ratio.
QIcon icon(Symbol symbol, const QColor& color, int side = frameWidth);

// A label showing the symbol, centred in a frame `frameWidth` pixels wide.
QLabel* label(Symbol symbol, const QColor& color, QWidget* parent);

}  // namespace corvane::WindowSymbols
