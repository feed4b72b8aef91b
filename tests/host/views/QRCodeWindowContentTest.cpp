/*
 * Draws the pairing window from a generated QR code, then reads the code back from the drawn
 * widget, so that generator, scaling and painting are checked as one chain. The texts beside the
 * code and the button that closes the window are checked on the same content.
 */
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "host/views/QRCodeWindowContent.h"
#include "tests/host/support/QRCodeReading.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"

#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace corvane {
namespace {

TEST(QRCodeWindowContentTest, ShowsACodeThatStillReadsAtItsDrawnSizeWithThePinAndAddress) {
    SimulatedNetworkInterfaceSource interfaces;
    SimulatedComputerName name("Ada's Studio");
    const QRCodeGenerator generator(interfaces, name);
    const auto image = generator.generatePairingQR("192.168.1.20", 50123);
    // The generator may return nothing, and the content below needs a real image.
    ASSERT_TRUE(image);
    int closes = 0;
    // The PIN is passed as text, which keeps its leading zero: "042917" as a number would lose it.
    QRCodeWindowContent content(*image, QStringLiteral("042917"), QStringLiteral("192.168.1.20"), 50123,
                                [&] { ++closes; });
    content.resize(340, 480);
    content.show();

    // Drawn at 220 × 220 without smoothing, the code still reads as the pairing URL.
    auto* qr = content.findChild<QWidget*>(QStringLiteral("qrImage"));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->size(), QSize(QRCodeWindowContent::qrSide, QRCodeWindowContent::qrSide));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("drawn.png"));
    ASSERT_TRUE(qr->grab().save(path));
    // In the URL the name is percent-encoded: the apostrophe becomes %27 and the space %20.
    EXPECT_EQ(host_test::readQRCode(path), "corvane://pair?v=1&host=192.168.1.20&port=50123&name=Ada%27s%20Studio");

    EXPECT_EQ(content.findChild<QLabel*>(QStringLiteral("pin"))->text(), QStringLiteral("042917"));
    // The port as a plain number, without digit grouping.
    EXPECT_EQ(content.findChild<QLabel*>(QStringLiteral("address"))->text(), QStringLiteral("192.168.1.20:50123"));
    EXPECT_EQ(content.findChild<QLabel*>(QStringLiteral("instructions"))->text(),
              QStringLiteral("Point your iPhone camera at this QR code\nor enter the PIN manually"));

    QTest::mouseClick(content.findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    // One click runs the callback exactly once.
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace corvane
