// The colour picker's hex text and what reaches the clipboard.

#include "host/views/ColorPickerHelper.h"
#include "tests/host/support/simulated/SimulatedClipboard.h"

#include <gtest/gtest.h>
#include <QtWidgets/QColorDialog>

namespace corvane {
namespace {

struct Conversion {
    QColor color;
    const char* hex;
};

TEST(ColorPickerHelperTest, ComponentsAreTruncatedToTwoUpperCaseHexDigits) {
    EXPECT_EQ(ColorPickerHelper::hexText(1, 1, 1), "#FFFFFF");
    EXPECT_EQ(ColorPickerHelper::hexText(0.5, 0, 0), "#7F0000") << "0.5 gives 127, not 128";
    EXPECT_EQ(ColorPickerHelper::hexText(0, 0.999, 0.004), "#00FE01");
    const Conversion table[] = {
        {Qt::white, "#FFFFFF"},
        {Qt::black, "#000000"},
        {QColor::fromRgbF(0.5f, 0.25f, 0.75f), "#7F3FBF"},
        {QColor(0x12, 0xAB, 0xEF), "#12ABEF"},
        {QColor::fromHsv(0, 255, 255), "#FF0000"},
        {QColor::fromCmykF(0, 1, 1, 0), "#FF0000"},
    };
    for (const Conversion& conversion : table) {
        EXPECT_EQ(ColorPickerHelper::hexText(conversion.color), QString::fromLatin1(conversion.hex))
            << conversion.color.name().toStdString();
    }
    EXPECT_FALSE(ColorPickerHelper::hexText(QColor()));
}

TEST(ColorPickerHelperTest, EveryPickedColourReplacesTheClipboardsTextAndAnInvalidOneNothing) {
    SimulatedClipboard clipboard;
    ColorPickerHelper picker(clipboard);
    picker.show();
    ASSERT_NE(picker.dialog(), nullptr);
    EXPECT_FALSE(picker.dialog()->isModal());
    EXPECT_FALSE(picker.dialog()->testOption(QColorDialog::ShowAlphaChannel));
    picker.dialog()->setCurrentColor(QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(clipboard.snapshot(), (ClipboardSnapshot{{{QStringLiteral("text/plain"), "#FF8000"}}}));
    picker.colorChanged(QColor());
    EXPECT_EQ(clipboard.snapshot(), (ClipboardSnapshot{{{QStringLiteral("text/plain"), "#FF8000"}}}));
    picker.dialog()->close();
}

}  // namespace
}  // namespace corvane
