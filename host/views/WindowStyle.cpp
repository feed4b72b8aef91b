/*
 * Gives the windows their shared fonts, colours and widget settings. Fonts start from the system's
 * general or fixed font and get a size in pixels. Text and separator colours are the palette's
 * text colour at a lower opacity, so they suit light and dark themes. Nothing is cached, and a
 * colour already set on a widget does not follow a later palette change.
 */
#include "host/views/WindowStyle.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPalette>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace corvane::WindowStyle {

namespace {

QFont sized(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

// Replaces the alpha and does not multiply it: a half-transparent colour faded to 0.3 ends at 0.3.
QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

}  // namespace

QFont bodyFont() { return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 13); }

QFont captionFont() { return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 10); }

QFont calloutFont() { return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 12); }

QFont monospacedFont() {
    QFont font = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13);
    // Guides Qt to another monospaced font if the system's fixed font can't be matched.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont sectionTitleFont() {
    QFont font = sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 11);
    font.setWeight(QFont::Medium);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QColor secondaryText(const QPalette& palette) { return faded(palette.color(QPalette::WindowText), 0.55); }

QColor tertiaryText(const QPalette& palette) { return faded(palette.color(QPalette::WindowText), 0.3); }

QColor separator(const QPalette& palette) { return faded(palette.color(QPalette::WindowText), 0.15); }

QColor controlBackground(const QPalette& palette) { return palette.color(QPalette::Base); }

// Labels and plain QFrame lines draw with WindowText, so this colours dividers too. The rest of
// the widget's palette is kept.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long text can wrap; there is no horizontal
    // scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Takes ownership of the content and turns on its background fill, so the fill has to be
    // switched off after this call.
    scroll->setWidget(content);
    // The scroll area would fill the content and its viewport with the window colour.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The colours are written into the style sheet as they are now. darker(120) divides the brightness
// by 1.2, so 240 becomes 200 while pressed.
void makeProminent(QPushButton& button) {
    const QPalette& palette = button.palette();
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                        " border-radius: 5px; padding: 4px 14px; }"
                                        "QPushButton:pressed { background-color: %3; }")
                             .arg(palette.color(QPalette::Highlight).name(),
                                  palette.color(QPalette::HighlightedText).name(),
                                  palette.color(QPalette::Highlight).darker(120).name()));
}

}  // namespace corvane::WindowStyle
