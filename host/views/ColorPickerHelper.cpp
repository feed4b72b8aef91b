/*
 * Keeps one colour dialog and turns the colours it reports into hex text on the clipboard. show()
 * builds the dialog on first use and afterwards only brings it forward; the dialog's change signal
 * runs colorChanged(), which formats through hexText(). An invalid colour leaves the clipboard as
 * it was.
 */
#include "host/views/ColorPickerHelper.h"

#include "host/platform/clipboard/Clipboard.h"

#include <QtWidgets/QColorDialog>

#include <algorithm>

namespace corvane {

namespace {

// The clamp keeps a component slightly outside 0 to 1 within one byte, so it still fits two hex
// digits.
int byteOf(double component) { return std::clamp(static_cast<int>(component * 255), 0, 255); }

}  // namespace

ColorPickerHelper::ColorPickerHelper(Clipboard& clipboard, QObject* parent) : QObject(parent), clipboard_(clipboard) {}

// The dialog has no parent to delete it. The pointer is null when show() never built one, and
// deleting null does nothing.
ColorPickerHelper::~ColorPickerHelper() { delete dialog_; }

QColorDialog* ColorPickerHelper::dialog() const { return dialog_; }

void ColorPickerHelper::show() {
    if (!dialog_) {
        dialog_ = new QColorDialog();
        dialog_->setOption(QColorDialog::ShowAlphaChannel, false);
        // Each change is copied at once, so there is nothing for OK or Cancel to confirm.
        dialog_->setOption(QColorDialog::NoButtons, true);
        dialog_->setModal(false);
        // The host's other windows stay above ordinary ones; the picker, opened from the same
        // menu, must not open behind them.
        dialog_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        dialog_->setAttribute(Qt::WA_QuitOnClose, false);
        connect(dialog_, &QColorDialog::currentColorChanged, this, &ColorPickerHelper::colorChanged);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ColorPickerHelper::colorChanged(const QColor& color) {
    const std::optional<QString> text = hexText(color);
    if (!text) return;
    clipboard_.write({{{QString::fromLatin1(Clipboard::plainTextType), text->toUtf8()}}});
}

std::optional<QString> ColorPickerHelper::hexText(const QColor& color) {
    if (!color.isValid()) return std::nullopt;
    const QColor rgb = color.toRgb();
    return hexText(rgb.redF(), rgb.greenF(), rgb.blueF());
}

QString ColorPickerHelper::hexText(double red, double green, double blue) {
    // Each byte is padded to two digits: 1, 0.5 and 0 become 255, 127 and 0, which gives
    // "#FF7F00".
    return QStringLiteral("#%1%2%3")
        .arg(byteOf(red), 2, 16, QLatin1Char('0'))
        .arg(byteOf(green), 2, 16, QLatin1Char('0'))
        .arg(byteOf(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace corvane
