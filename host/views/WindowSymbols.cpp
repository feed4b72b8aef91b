/*
 * Paints the symbols as vector shapes rather than loading image files. Both icon() and label() go
 * through pixmap(), which prepares a transparent canvas, scales the painter once and picks the
 * drawing function, so the drawing functions work in grid units and know nothing of the final
 * size. Holes are cut out of paths before filling, which leaves them transparent. The drawing
 * functions leave their pen and brush set on the shared painter, so one that calls another must
 * set its own again afterwards if it needs them.
 */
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
    // With the default odd-even rule the overlaps would count as outside and stay empty: the ring
    // reaches x = 10 while the shaft starts at 8.5. simplified() then merges the parts into one
    // outline before the hole is cut.
    key.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(QPointF(4.2, 9), 1.5, 1.5);
    painter.fillPath(key.simplified().subtracted(hole), color);
}

void drawTrash(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(2.5, 4.5), QPointF(15.5, 4.5));
    painter.drawPolyline(QPolygonF({QPointF(6.8, 4.5), QPointF(7.3, 2.3), QPointF(10.7, 2.3), QPointF(11.2, 4.5)}));
    // The painter has no brush at this point, so the can is drawn as an outline and the ribs stay
    // visible inside it.
    painter.drawPolygon(QPolygonF({QPointF(4.2, 4.5), QPointF(13.8, 4.5), QPointF(13, 16), QPointF(5, 16)}));
    for (const qreal x : {7.0, 9.0, 11.0}) painter.drawLine(QPointF(x, 7), QPointF(x, 13.5));
}

// A filled disc with a mark cut out of it.
void drawDisc(QPainter& painter, const QColor& color, const QPainterPath& mark) {
    QPainterPath disc;
    disc.addEllipse(QPointF(9, 9), 8, 8);
    painter.fillPath(disc.subtracted(mark), color);
}

// Turns a line into the area its pen stroke would cover, since subtracting and uniting paths work
// on areas, not on lines.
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
    // A second moveTo starts a separate stroke; a lineTo here would join the two diagonals along
    // the right side.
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
    // The stroke alone is a band along the edges; uniting it with the triangle fills the middle
    // and keeps the rounded corners. It adds 0.75 units outside the edges, so the base ends at
    // 16.75, still inside the grid.
    painter.fillPath(stroked(triangle, 1.5).united(triangle).subtracted(mark), color);
}

void drawExclamationCircle(QPainter& painter, const QColor& color) {
    QPainterPath mark;
    mark.addRoundedRect(QRectF(8, 4, 2, 6.6), 0.8, 0.8);
    mark.addEllipse(QPointF(9, 13), 1.2, 1.2);
    drawDisc(painter, color, mark);
}

// A phone standing in the left part of the grid when it has waves beside it.
void drawPhone(QPainter& painter, const QColor& color, qreal left) {
    // At left = 5.25, the value both callers pass, the body is centred: 5.25 + 7.5 / 2 = 9.
    QPainterPath body;
    body.addRoundedRect(QRectF(left, 1.5, 7.5, 15), 1.8, 1.8);
    QPainterPath screen;
    screen.addRect(QRectF(left + 1.3, 3.4, 4.9, 9.6));
    QPainterPath button;
    button.addEllipse(QPointF(left + 3.75, 14.6), 0.8, 0.8);
    painter.fillPath(body.subtracted(screen).subtracted(button), color);
}

// Arcs of radio waves around a centre, opening to one side.
void drawWaves(QPainter& painter, const QColor& color, QPointF centre, qreal startAngle, int count) {
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    for (int wave = 1; wave <= count; ++wave) {
        const qreal radius = 2.2 * wave + 1;
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // quarter circle is centred 45 degrees past startAngle, so 135 opens to the left, -45 to
        // the right and 45 upwards. The radii run 3.2, 5.4, 7.6.
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                        static_cast<int>(startAngle * 16), 90 * 16);
    }
}

void drawPhoneWithWaves(QPainter& painter, const QColor& color) {
    drawPhone(painter, color, 5.25);
    drawWaves(painter, color, QPointF(3.5, 9), 135, 2);
    drawWaves(painter, color, QPointF(14.5, 9), -45, 2);
}

void drawWifi(QPainter& painter, const QColor& color) {
    drawWaves(painter, color, QPointF(9, 14.5), 45, 3);
    // drawWaves has left a pen and no brush, so both are set again for the solid dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(9, 14.5), 1.3, 1.3);
}

void drawQRCode(QPainter& painter, const QColor& color) {
    for (const QPointF corner : {QPointF(1.5, 1.5), QPointF(10.5, 1.5), QPointF(1.5, 10.5)}) {
        QPainterPath finder;
        finder.addRect(QRectF(corner, QSizeF(6, 6)));
        QPainterPath hole;
        // The frame is 1.3 units thick all round (1.3 + 3.4 + 1.3 = 6), and the inner square is
        // centred in it (2.2 + 1.6 + 2.2 = 6).
        hole.addRect(QRectF(corner + QPointF(1.3, 1.3), QSizeF(3.4, 3.4)));
        painter.fillPath(finder.subtracted(hole), color);
        painter.fillRect(QRectF(corner + QPointF(2.2, 2.2), QSizeF(1.6, 1.6)), color);
    }
    for (const QPointF module :
         {QPointF(10.5, 10.5), QPointF(14, 10.5), QPointF(12.2, 12.5), QPointF(10.5, 14.5), QPointF(14.5, 14.5)}) {
        painter.fillRect(QRectF(module, QSizeF(2, 2)), color);
    }
}

void drawAntenna(QPainter& painter, const QColor& color) {
    painter.fillRect(QRectF(8.2, 8, 1.6, 8.5), color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(9, 7), 1.5, 1.5);
    drawWaves(painter, color, QPointF(9, 7), 135, 2);
    drawWaves(painter, color, QPointF(9, 7), -45, 2);
}

QPixmap pixmap(Symbol symbol, const QColor& color, int side) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(side, side) * ratio);
    // Set before the painter starts, so that it counts in logical pixels: side 18 at ratio 2 gives
    // 36 × 36 real pixels that are still drawn on as 18 × 18.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One grid unit becomes side / 18 logical pixels, about 0.78 at side 14.
    painter.scale(side / grid, side / grid);
    switch (symbol) {
        case Symbol::key: drawKey(painter, color); break;
        case Symbol::trash: drawTrash(painter, color); break;
        case Symbol::checkmarkCircle: drawCheckmarkCircle(painter, color); break;
        case Symbol::xmarkCircle: drawXmarkCircle(painter, color); break;
        case Symbol::warningTriangle: drawWarningTriangle(painter, color); break;
        case Symbol::infoCircle: drawInfoCircle(painter, color); break;
        case Symbol::exclamationCircle: drawExclamationCircle(painter, color); break;
        case Symbol::phone: drawPhone(painter, color, 5.25); break;
        case Symbol::phoneWithWaves: drawPhoneWithWaves(painter, color); break;
        case Symbol::wifi: drawWifi(painter, color); break;
        case Symbol::qrcode: drawQRCode(painter, color); break;
        case Symbol::antenna: drawAntenna(painter, color); break;
    }
    return pixmap;
}

}  // namespace

QIcon icon(Symbol symbol, const QColor& color, int side) { return QIcon(pixmap(symbol, color, side)); }

QLabel* label(Symbol symbol, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The picture is 14 pixels wide in a frame of 18, which leaves 2 on either side.
    label->setPixmap(pixmap(symbol, color, 14));
    label->setFixedWidth(frameWidth);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace corvane::WindowSymbols
