/*
 * Paints a line one pixel high in the separator colour, from leadingInset to the right edge: 174
 * pixels in a 200-pixel divider.
 */
#include "host/views/SectionDivider.h"

#include "host/views/WindowStyle.h"

#include <QtGui/QPainter>

namespace corvane {

SectionDivider::SectionDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(leadingInset, 0, width() - leadingInset, 1), WindowStyle::separator(palette()));
}

}  // namespace corvane
