#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

class QColorDialog;

namespace corvane {

class Clipboard;

// The tray menu's colour picker: a colour dialog that stays open beside other windows and
// puts the hex text of every colour the user picks or drags through on the clipboard.
class ColorPickerHelper final : public QObject {
    Q_OBJECT
public:
    explicit ColorPickerHelper(Clipboard& clipboard, QObject* parent = nullptr);
    ~ColorPickerHelper() override;

    // Opens the dialog (without an opacity control) in front, above ordinary windows as the
    // host's other windows are, or raises the open one.
    void show();
    // Copies the colour's hex text; a colour with no sRGB form copies nothing.
    void colorChanged(const QColor& color);

    // "#RRGGBB" of the colour in sRGB; none when it cannot be converted.
    static std::optional<QString> hexText(const QColor& color);
    // "#RRGGBB" of components from 0 to 1, each times 255 truncated toward zero.
    static QString hexText(double red, double green, double blue);

    QColorDialog* dialog() const;

private:
    Clipboard& clipboard_;
    QPointer<QColorDialog> dialog_;
};

}  // namespace corvane
