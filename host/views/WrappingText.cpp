/*
 * Measures and paints wrapped plain text through the same two helpers, laidOutText and layOut, so
 * the height reported to the parent layout matches what is drawn at that width. No layout is kept
 * between calls: heightForWidth and paintEvent build a new one from the current text and font.
 */
#include "host/views/WrappingText.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Lays the text out in lines no wider than `width` and returns the height they take.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// A text layout breaks lines only at the Unicode line separator.
QString laidOutText(QString text) {
    // Pairs go first, so that "\r\n" becomes one break and leaves no stray carriage return in the
    // text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

}  // namespace

WrappingText::WrappingText(QWidget* parent) : WrappingText(QString(), parent) {}

WrappingText::WrappingText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void WrappingText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    // Alignment moves lines sideways without changing their breaks, so a repaint is enough.
    update();
}

int WrappingText::heightForWidth(int width) const {
    QTextLayout layout(laidOutText(text_), font());
    // Rounded up, since a height of 33.2 cut to 33 would clip the last line.
    return static_cast<int>(std::ceil(layOut(layout, width)));
}

QSize WrappingText::sizeHint() const {
    // The preferred width is that of the whole text on one line; the maximum below covers empty
    // text, whose width is 0.
    const int width = fontMetrics().horizontalAdvance(text_);
    return {width, heightForWidth(std::max(width, 1))};
}

QSize WrappingText::minimumSizeHint() const {
    // Any width will do: the text wraps inside a single character if it must.
    return {fontMetrics().averageCharWidth(), fontMetrics().height()};
}

void WrappingText::paintEvent(QPaintEvent*) {
    QTextLayout layout(laidOutText(text_), font());
    layOut(layout, width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        qreal x = 0;
        if (alignment_ & Qt::AlignHCenter) x = (width() - line.naturalTextWidth()) / 2;
        if (alignment_ & Qt::AlignRight) x = width() - line.naturalTextWidth();
        // draw() adds the line's own position, set in layOut, so only the sideways shift is
        // passed: 20 for a centred line of 60 in a width of 100.
        line.draw(&painter, QPointF(x, 0));
    }
}

void WrappingText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace corvane
