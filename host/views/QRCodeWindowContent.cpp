/*
 * Builds the pairing window's content once, in the constructor, as a column: the QR image on a
 * white card, a box with the PIN and address rows, the instructions and the bottom bar. Two small
 * widgets paint the image and the card themselves, and two helpers make the labels and rows.
 * Nothing is kept for later updates: the widget tree, owned through Qt parents, holds what is
 * shown.
 */
#include "host/views/QRCodeWindowContent.h"

#include "host/views/HealthSection.h"
#include "host/views/WindowBottomBar.h"
#include "host/views/WindowStyle.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

namespace {

// The QR code scaled without smoothing, so every module stays a sharp square.
class SharpImage final : public QWidget {
public:
    // The fixed square size keeps the layout from stretching one side, so a square image is scaled
    // evenly in both directions.
    SharpImage(const QImage& image, int side, QWidget* parent) : QWidget(parent), image_(image) {
        setFixedSize(side, side);
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

// A white card with rounded corners and a soft shadow below it.
class WhiteCard final : public QWidget {
public:
    explicit WhiteCard(QWidget* parent) : QWidget(parent) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        // An alpha of 26 out of 255 is black at about 10 percent.
        shadow->setColor(QColor(0, 0, 0, 26));
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 12, 12);
        // The white is fixed, not taken from the palette, so the card stays white under a dark
        // theme too.
        painter.fillPath(card, Qt::white);
    }
};

// The plain text format keeps Qt from guessing at markup: a value such as "<b>" is shown as typed.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A row of the connection box: its name on the left, its value on the right.
QWidget* connectionRow(const QString& name, QLabel* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(plainLabel(name, WindowStyle::bodyFont(), row));
    layout->addStretch();
    // The callers make the value label without a parent; from here on the row owns it.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

}  // namespace

QRCodeWindowContent::QRCodeWindowContent(const QImage& qrImage, const QString& pin, const QString& host, int port,
                                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    // Of the 340 pixels, the margins leave 292. The card needs 244: the 220 of the code and 12 on
    // each side.
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* upper = new QVBoxLayout;
    upper->setContentsMargins(24, 24, 24, 24);
    upper->setSpacing(20);
    layout->addLayout(upper);

    auto* card = new WhiteCard(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    auto* image = new SharpImage(qrImage, qrSide, card);
    image->setObjectName(QStringLiteral("qrImage"));
    cardLayout->addWidget(image);
    upper->addWidget(card, 0, Qt::AlignHCenter);

    auto* connection = new HealthSection(QStringLiteral("Connection"), this);
    QFont pinFont = WindowStyle::monospacedFont();
    pinFont.setWeight(QFont::DemiBold);
    auto* pinLabel = plainLabel(pin, pinFont, nullptr);
    pinLabel->setObjectName(QStringLiteral("pin"));
    connection->addRow(connectionRow(QStringLiteral("PIN"), pinLabel, connection));
    // A host of "desk" and a port of 8080 read "desk:8080".
    auto* addressLabel = plainLabel(host + QLatin1Char(':') + QString::number(port), WindowStyle::bodyFont(), nullptr);
    addressLabel->setObjectName(QStringLiteral("address"));
    WindowStyle::setTextColor(*addressLabel, WindowStyle::secondaryText(palette()));
    connection->addRow(connectionRow(QStringLiteral("Address"), addressLabel, connection));
    upper->addWidget(connection);

    auto* instructions =
        plainLabel(QStringLiteral("Point your iPhone camera at this QR code\nor enter the PIN manually"),
                   WindowStyle::captionFont(), this);
    instructions->setObjectName(QStringLiteral("instructions"));
    instructions->setAlignment(Qt::AlignHCenter);
    WindowStyle::setTextColor(*instructions, WindowStyle::tertiaryText(palette()));
    upper->addWidget(instructions);

    // Takes up spare height, so that the bar stays at the foot when the window is taller than its
    // content.
    layout->addStretch();
    layout->addWidget(new WindowBottomBar(std::move(onClose), this));
}

}  // namespace corvane
