/*
 * Builds the widget for one text line of the menu, laid out from left to right as symbol, text,
 * pairing code and a closing stretch. The item's fields decide which parts appear and how they
 * look, and one tint colours both symbol and text. Each part is a child of the returned row, which
 * belongs to the given parent.
 */
#include "host/views/MenuBarRows.h"

#include "host/views/MenuBarSymbols.h"
#include "host/views/WindowStyle.h"
#include "host/views/WindowSymbols.h"
#include "host/views/WrappingText.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace corvane::MenuBarRows {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format, so an error message containing tags would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

QWidget* labelRow(const MenuBarItem& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("menuBarRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 3, 12, 3);
    layout->setSpacing(6);
    const QColor tint = MenuBarSymbols::color(item.tint, row->palette());
    if (!item.symbol.isEmpty()) {
        auto* symbol = new QLabel(row);
        // An unknown symbol name gives a null icon and so an empty pixmap, but the label keeps its
        // fixed width and the text stays aligned with other rows.
        symbol->setPixmap(MenuBarSymbols::icon(item.symbol, tint, 14).pixmap(14, 14));
        symbol->setFixedWidth(WindowSymbols::frameWidth);
        symbol->setAlignment(Qt::AlignCenter);
        layout->addWidget(symbol, 0, Qt::AlignTop);
    }
    const QFont font = item.style == MenuBarItem::Style::caption ? WindowStyle::captionFont() : WindowStyle::bodyFont();
    if (item.wraps) {
        auto* text = new WrappingText(item.text, row);
        text->setFont(font);
        // The width limit makes long guidance break into lines instead of widening the whole menu.
        text->setMaximumWidth(280);
        WindowStyle::setTextColor(*text, tint);
        layout->addWidget(text, 1);
    } else {
        QLabel* text = plainLabel(item.text, row);
        text->setFont(font);
        WindowStyle::setTextColor(*text, tint);
        layout->addWidget(text);
    }
    if (item.style == MenuBarItem::Style::pairingCode) {
        QLabel* code = plainLabel(item.detail, row);
        code->setObjectName(QStringLiteral("pairingCode"));
        QFont codeFont = WindowStyle::monospacedFont();
        codeFont.setWeight(QFont::DemiBold);
        code->setFont(codeFont);
        // Lets the user select the code with the mouse to copy it.
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(code);
    }
    layout->addStretch();
    return row;
}

}  // namespace corvane::MenuBarRows
