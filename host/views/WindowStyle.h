#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QPalette;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvane::WindowStyle {

// The fonts and colours the host's windows share. Sizes are in logical pixels, so a window
// looks the same at any font setting of the desktop.

// Body text.
QFont bodyFont();
// Small notes under a form or an image.
QFont captionFont();
// Messages and hints beside a form.
QFont calloutFont();
// Codes and names the user types or copies.
QFont monospacedFont();
// The upper-case title above a section box.
QFont sectionTitleFont();

// Text of lesser weight than the body (details, hints), and of the least (instructions).
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);
// The thin lines between rows and around a section box.
QColor separator(const QPalette& palette);
// The fill of a section box.
QColor controlBackground(const QPalette& palette);

inline const QColor red{0xFF, 0x3B, 0x30};
inline const QColor orange{0xFF, 0x95, 0x00};
inline const QColor green{0x34, 0xC7, 0x59};
inline const QColor blue{0x00, 0x7A, 0xFF};

// Draws the widget's text in `color`.
void setTextColor(QWidget& widget, const QColor& color);

// A frameless area that scrolls `content` up and down, drawn on whatever is behind it; the
// content takes the area's width.
QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent);

// The one filled button of a window, the one that ends it ("Done").
void makeProminent(QPushButton& button);

}  // namespace corvane::WindowStyle
