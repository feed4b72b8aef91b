/*
 * Builds a titled group for the health window: a title label above a box that paints its own
 * rounded background and border. The constructor sets up both layouts, and addRow then fills the
 * box's layout from top to bottom, putting a divider between neighbouring rows. Rows and dividers
 * end up as children of the box, which is itself a child of the section, so deleting the section
 * deletes them all.
 */
#include "host/views/HealthSection.h"

#include "host/views/SectionDivider.h"
#include "host/views/WindowStyle.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

namespace {

// The rounded box behind the rows: the control background, and a half-pixel border inside
// its edge.
class SectionBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal radius = 8;
        constexpr qreal borderWidth = 0.5;
        // The pen is centred on the path, so the path moves in by half its width: a box 100 wide
        // gets a path from 0.25 to 99.75, and the stroke ends exactly at the edges instead of
        // being cut off.
        const QRectF inside =
            QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
        QPainterPath shape;
        shape.addRoundedRect(inside, radius, radius);
        painter.fillPath(shape, WindowStyle::controlBackground(palette()));
        painter.setPen(QPen(WindowStyle::separator(palette()), borderWidth));
        painter.drawPath(shape);
    }
};

}  // namespace

// The layout is built on `box_`, so `box_` must stay declared before `rows_` in the class.
HealthSection::HealthSection(const QString& title, QWidget* parent)
    : QWidget(parent), box_(new SectionBox(this)), rows_(new QVBoxLayout(box_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(WindowStyle::sectionTitleFont());
    WindowStyle::setTextColor(*titleLabel, WindowStyle::secondaryText(palette()));
    layout->addWidget(titleLabel);

    rows_->setContentsMargins(12, 2, 12, 2);
    rows_->setSpacing(0);
    // The stretch of 1 gives spare height to the box, not the title.
    layout->addWidget(box_, 1);
}

void HealthSection::addRow(QWidget* row) {
    // The divider precedes each row but the first, so three rows make five widgets while the count
    // stays three.
    if (rowCount_ > 0) rows_->addWidget(new SectionDivider(box_));
    rows_->addWidget(row);
    ++rowCount_;
}

}  // namespace corvane
