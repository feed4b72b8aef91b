#include "host/views/WindowSymbols.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

namespace corvane::WindowSymbols {

namespace {

// Drawn on a grid of 18 × 18 units.
constexpr qreal grid = 18;

void drawKey(QPainter& painter, const QColor& color) {
    QPainterPath key;
    key.addEllipse(QPointF(5.5, 9), 4.5, 4.5);
    key.addRect(QRectF(8.5, 7.8, 8, 2.4));
    key.addRect(QRectF(12.2, 9, 1.8, 4));
    key.addRect(QRectF(14.8, 9, 1.8, 3));
    key.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(QPointF(4.2, 9), 1.5, 1.5);
    painter.fillPath(key.simplified().subtracted(hole), color);
}

void drawTrash(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(2.5, 4.5), QPointF(15.5, 4.5));
    painter.drawPolyline(QPolygonF({QPointF(6.8, 4.5), QPointF(7.3, 2.3), QPointF(10.7, 2.3), QPointF(11.2, 4.5)}));
    painter.drawPolygon(QPolygonF({QPointF(4.2, 4.5), QPointF(13.8, 4.5), QPointF(13, 16), QPointF(5, 16)}));
    for (const qreal x : {7.0, 9.0, 11.0}) painter.drawLine(QPointF(x, 7), QPointF(x, 13.5));
}

// A filled disc with a mark cut out of it.
void drawDisc(QPainter& painter, const QColor& color, const QPainterPath& mark) {
    QPainterPath disc;
    disc.addEllipse(QPointF(9, 9), 8, 8);
    painter.fillPath(disc.subtracted(mark), color);
}

QPainterPath stroked(const QPainterPath& line, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

void drawCheckmarkCircle(QPainter& painter, const QColor& color) {
    QPainterPath tick;
    tick.moveTo(5.2, 9.3);
    tick.lineTo(7.8, 11.8);
    tick.lineTo(12.8, 6.4);
    drawDisc(painter, color, stroked(tick, 1.8));
}

void drawXmarkCircle(QPainter& painter, const QColor& color) {
    QPainterPath cross;
    cross.moveTo(6.2, 6.2);
    cross.lineTo(11.8, 11.8);
    cross.moveTo(11.8, 6.2);
    cross.lineTo(6.2, 11.8);
    drawDisc(painter, color, stroked(cross, 1.8));
}

void drawInfoCircle(QPainter& painter, const QColor& color) {
    QPainterPath mark;
    mark.addEllipse(QPointF(9, 5.6), 1.2, 1.2);
    mark.addRoundedRect(QRectF(8, 7.8, 2, 6), 0.8, 0.8);
    drawDisc(painter, color, mark);
}

void drawWarningTriangle(QPainter& painter, const QColor& color) {
    QPainterPath triangle;
    triangle.moveTo(9, 1.5);
    triangle.lineTo(17, 16);
    triangle.lineTo(1, 16);
    triangle.closeSubpath();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(8.1, 6, 1.8, 5.6), 0.8, 0.8);
    mark.addEllipse(QPointF(9, 13.6), 1.1, 1.1);
    painter.fillPath(stroked(triangle, 1.5).united(triangle).subtracted(mark), color);
}

QPixmap pixmap(Symbol symbol, const QColor& color, int side) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / grid, side / grid);
    switch (symbol) {
        case Symbol::key: drawKey(painter, color); break;
        case Symbol::trash: drawTrash(painter, color); break;
        case Symbol::checkmarkCircle: drawCheckmarkCircle(painter, color); break;
        case Symbol::xmarkCircle: drawXmarkCircle(painter, color); break;
        case Symbol::warningTriangle: drawWarningTriangle(painter, color); break;
        case Symbol::infoCircle: drawInfoCircle(painter, color); break;
    }
    return pixmap;
}

}  // namespace

QIcon icon(Symbol symbol, const QColor& color, int side) { return QIcon(pixmap(symbol, color, side)); }

QLabel* label(Symbol symbol, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap(symbol, color, 14));
    label->setFixedWidth(frameWidth);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace corvane::WindowSymbols
