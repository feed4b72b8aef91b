// The colour picker's hex text and what reaches the clipboard.

#include "host/views/ColorPickerHelper.h"
#include "host/views/FloatingWindowHelper.h"
#include "tests/host/support/simulated/SimulatedClipboard.h"
#include "tests/host/views/WindowTesting.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

// Expected text is kept as a plain literal, so each row states its result independently of any
// conversion in the code under test.
struct Conversion {
    QColor color;
    const char* hex;
};

TEST(ColorPickerHelperTest, ComponentsAreTruncatedToTwoUpperCaseHexDigits) {
    EXPECT_EQ(ColorPickerHelper::hexText(1, 1, 1), "#FFFFFF");
    // 0.5 × 255 is 127.5, which truncates to 127 (7F). Rounding would give 128 and "#800000".
    EXPECT_EQ(ColorPickerHelper::hexText(0.5, 0, 0), "#7F0000") << "0.5 gives 127, not 128";
    // 0.999 × 255 is 254.745, cut to 254 (FE), and 0.004 × 255 is 1.02, cut to 1. The second also
    // shows that a single-digit value is padded to "01".
    EXPECT_EQ(ColorPickerHelper::hexText(0, 0.999, 0.004), "#00FE01");
    // The same truncation must hold for QColor input: 0.25 × 255 = 63.75 gives 3F and 0.75 × 255 =
    // 191.25 gives BF. The HSV and CMYK rows are both pure red, so a colour held in another model
    // has to be converted to RGB before it is formatted.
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
    // A default-constructed QColor is invalid. It must give no text at all, not the text of black.
    EXPECT_FALSE(ColorPickerHelper::hexText(QColor()));
}

TEST(ColorPickerHelperTest, EveryPickedColourReplacesTheClipboardsTextAndAnInvalidOneNothing) {
    SimulatedClipboard clipboard;
    ColorPickerHelper picker(clipboard);
    picker.show();
    ASSERT_NE(picker.dialog(), nullptr);
    EXPECT_FALSE(picker.dialog()->isModal());
    EXPECT_FALSE(picker.dialog()->testOption(QColorDialog::ShowAlphaChannel));
    // Changing the current colour is enough to copy it. The dialog is not accepted first, and it
    // stays open afterwards.
    picker.dialog()->setCurrentColor(QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(clipboard.snapshot(), (ClipboardSnapshot{{{QStringLiteral("text/plain"), "#FF8000"}}}));
    // Hands the picker an invalid colour directly. The orange text from before must survive,
    // neither emptied nor replaced.
    picker.colorChanged(QColor());
    EXPECT_EQ(clipboard.snapshot(), (ClipboardSnapshot{{{QStringLiteral("text/plain"), "#FF8000"}}}));
    picker.dialog()->close();
}

TEST(ColorPickerHelperTest, OpensAboveTheHostsWindowsThatStayAboveOthers) {
    if (!host_test::onTestDesktop()) GTEST_SKIP() << "needs the test display: run under scripts/with-test-services";
    const std::unique_ptr<QWidget> health(FloatingWindowHelper::createWindow(
        QStringLiteral("Health Check"), new QLabel(QStringLiteral("ok")), {300, 200}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(health.get(), host_test::desktopWaitBoundMs));

    SimulatedClipboard clipboard;
    ColorPickerHelper picker(clipboard);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.dialog(), host_test::desktopWaitBoundMs));
    // The window manager lists its windows bottom to top.
    const host_test::X11WindowProperties x11;
    // Compares positions in the stacking list: with the health window at index 2 and the dialog at
    // index 3 the result is true. Both must be found first, because a window not listed yet gives
    // end(), which would sort after any real entry.
    const auto stackedAbove = [&] {
        const auto stacking = x11.values(x11.root(), "_NET_CLIENT_LIST_STACKING");
        const auto below = std::ranges::find(stacking, health->winId());
        const auto above = std::ranges::find(stacking, picker.dialog()->winId());
        return below != stacking.end() && above != stacking.end() && below < above;
    };
    // Polled, since the window manager updates its list in its own time after the dialog becomes
    // active.
    EXPECT_TRUE(host_test::waitUntil(stackedAbove, host_test::desktopWaitBound));
    const auto state = x11.atoms(picker.dialog()->winId(), "_NET_WM_STATE");
    EXPECT_NE(std::ranges::find(state, "_NET_WM_STATE_ABOVE"), state.end());
    picker.dialog()->close();
}

}  // namespace
}  // namespace corvane
