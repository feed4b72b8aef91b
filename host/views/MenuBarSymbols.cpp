#include "host/views/MenuBarSymbols.h"

#include "host/views/ApplicationIcon.h"
#include "host/views/WindowStyle.h"
#include "host/views/WindowSymbols.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <array>
#include <utility>

namespace corvane::MenuBarSymbols {

namespace {

using WindowSymbols::Symbol;

constexpr std::array<std::pair<const char*, Symbol>, 8> pictures{{
    {"exclamationmark.circle.fill", Symbol::exclamationCircle},
    {"exclamationmark.triangle.fill", Symbol::warningTriangle},
    {"iphone.gen1.radiowaves.left.and.right", Symbol::phoneWithWaves},
    {"iphone.gen1", Symbol::phone},
    {"checkmark.circle.fill", Symbol::checkmarkCircle},
    {"wifi", Symbol::wifi},
    {"qrcode", Symbol::qrcode},
    {"antenna.radiowaves.left.and.right", Symbol::antenna},
}};

// A symbol on the tray's panel, where the application's icon cannot be drawn: panels are dark
// on some desktops and light on others, and a mid grey shows on both.
const QColor panelGrey{0x9A, 0x9A, 0xA0};

}  // namespace

QIcon icon(const QString& symbolName, const QColor& color, int side) {
    for (const auto& [name, symbol] : pictures) {
        if (symbolName == QLatin1String(name)) return WindowSymbols::icon(symbol, color, side);
    }
    return {};
}

QColor color(MenuBarItem::Tint tint, const QPalette& palette) {
    switch (tint) {
        case MenuBarItem::Tint::red: return WindowStyle::red;
        case MenuBarItem::Tint::orange: return WindowStyle::orange;
        case MenuBarItem::Tint::green: return WindowStyle::green;
        case MenuBarItem::Tint::secondary: return WindowStyle::secondaryText(palette);
        case MenuBarItem::Tint::none: break;
    }
    return palette.color(QPalette::WindowText);
}

// The application's icon, with the state's symbol as a badge in its lower right corner; the
// idle state ("iphone.gen1") shows the icon alone.
QIcon trayIcon(const QString& symbolName) {
    QColor tint = WindowStyle::green;
    if (symbolName == QLatin1String("exclamationmark.circle.fill")) tint = WindowStyle::red;
    if (symbolName == QLatin1String("exclamationmark.triangle.fill")) tint = WindowStyle::orange;
    const QIcon application = ApplicationIcon::icon();
    const bool badged = symbolName != QLatin1String("iphone.gen1");
    QIcon picture;
    for (const int side : {16, 22, 24, 32, 48}) {
        QPixmap pixmap = application.pixmap(side, side);
        if (pixmap.isNull()) pixmap = icon(symbolName, panelGrey, side).pixmap(side, side);
        if (badged && !pixmap.isNull()) {
            const int badge = side * 5 / 8;
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRect corner(side - badge, side - badge, badge, badge);
            // A disc in the panel's grey keeps the badge legible over the icon.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x20, 0x20, 0x24));
            painter.drawEllipse(corner);
            icon(symbolName, tint, badge).paint(&painter, corner.adjusted(1, 1, -1, -1));
        }
        picture.addPixmap(pixmap);
    }
    return picture;
}

}  // namespace corvane::MenuBarSymbols
