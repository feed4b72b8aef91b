#include "host/views/MenuBarSymbols.h"

#include "host/views/WindowStyle.h"
#include "host/views/WindowSymbols.h"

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

// The phone on the tray's panel.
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

QIcon trayIcon(const QString& symbolName) {
    // Panels are dark on some desktops and light on others: a mid grey shows on both.
    QColor tint = panelGrey;
    if (symbolName == QLatin1String("exclamationmark.circle.fill")) tint = WindowStyle::red;
    if (symbolName == QLatin1String("exclamationmark.triangle.fill")) tint = WindowStyle::orange;
    QIcon picture;
    for (const int side : {16, 22, 24, 32, 48}) {
        const QIcon drawn = icon(symbolName, tint, side);
        picture.addPixmap(drawn.pixmap(side, side));
    }
    return picture;
}

}  // namespace corvane::MenuBarSymbols
