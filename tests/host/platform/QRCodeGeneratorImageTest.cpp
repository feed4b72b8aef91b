/*
 * Checks pairing QR codes from the outside: an image is generated, saved as a PNG, read back by
 * the separate program zbarimg, and the URL it prints is compared with the expected one. The
 * fixture builds the generator on simulated network interfaces and a simulated computer name, so a
 * test decides which name goes into the URL. The last test covers the encoder alone, with its
 * length limit and image size.
 */
#include "host/platform/QRCode.h"
#include "host/platform/QRCodeGenerator.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <optional>
#include <string>

namespace corvane {
namespace {

// What zbarimg reads from the image file; absent when it reads nothing.
std::optional<std::string> decoded(const QString& path) {
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // Also false when zbarimg cannot be started, so without that program the URL comparisons fail.
    if (!zbar.waitForFinished(10000)) {
        zbar.kill();
        zbar.waitForFinished(1000);
        return std::nullopt;
    }
    if (zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0) return std::nullopt;
    // zbarimg ends its output with a line break, which would spoil an exact comparison.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString();
}

class PairingQRCodeTest : public testing::Test {
protected:
    // Writes the image where a reviewer can look at it, and reads it back with zbarimg.
    std::optional<std::string> generateAndDecode(std::string_view host, int port) {
        const auto image = generator.generatePairingQR(host, port);
        if (!image) return std::nullopt;
        EXPECT_EQ(image->width(), image->height());
        EXPECT_EQ(image->width() % QRCodeGenerator::modulePixels, 0);
        const QString path = folder.filePath(QStringLiteral("pairing.png"));
        EXPECT_TRUE(image->save(path));
        return decoded(path);
    }

    QTemporaryDir folder;
    SimulatedNetworkInterfaceSource interfaces;
    SimulatedComputerName computerName;
    // Reads the name when it generates, so a test can still set it after the fixture is built.
    QRCodeGenerator generator{interfaces, computerName};
};

TEST_F(PairingQRCodeTest, DecodesToThePairingURLWithThePercentEncodedName) {
    computerName.setName("Ada's Studio München");
    host_test::LogCapture log;
    EXPECT_EQ(generateAndDecode("192.168.1.20", 9100),
              "corvane://pair?v=1&host=192.168.1.20&port=9100&name=Ada%27s%20Studio%20M%C3%BCnchen");

    const auto image = generator.generatePairingQR("192.168.1.20", 9100);
    ASSERT_TRUE(image);
    const QString size = QString::number(image->width());
    // One arg() fills both %1 markers, as the image is square.
    EXPECT_TRUE(log.contains(QStringLiteral("Generated QR code for pairing (%1x%1)").arg(size)));
}

TEST_F(PairingQRCodeTest, WithoutAComputerNameTheProductNameTravels) {
    EXPECT_EQ(generateAndDecode("10.0.0.7", 50123), "corvane://pair?v=1&host=10.0.0.7&port=50123&name=Corvane%20Host");
}

TEST(QRCodeTest, TextTooLongForAnySymbolGivesNothing) {
    // The largest symbol holds 2953 bytes, at the lowest error correction.
    EXPECT_FALSE(QRCode::encode(std::string(3000, 'x')));
    const auto code = QRCode::encode("corvane://pair");
    ASSERT_TRUE(code);
    // The quiet zone counts twice, once for each side.
    EXPECT_EQ(code->image(10).width(), (code->size() + 2 * QRCode::standardQuietZone) * 10);
}

}  // namespace
}  // namespace corvane
