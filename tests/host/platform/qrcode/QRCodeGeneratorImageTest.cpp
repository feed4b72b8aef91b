/*
 * Checks the pairing QR codes by reading them back with a decoder instead of comparing pixels. The
 * fixture goes from host and port through QRCodeGenerator to a PNG file and back to the URL. The
 * plain tests work on QRCode itself: the limit on the text's length, the size of the image, and
 * the text grid for terminals, which is first redrawn as an image so that the same decoder can
 * read it.
 */
#include "host/platform/qrcode/QRCode.h"
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/QRCodeReading.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"

#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>

#include <optional>
#include <string>

namespace corvane {
namespace {

class PairingQRCodeTest : public testing::Test {
protected:
    // Writes the image where a reviewer can look at it, and reads it back with zbarimg.
    std::optional<std::string> generateAndDecode(std::string_view host, int port) {
        const auto image = generator.generatePairingQR(host, port);
        if (!image) return std::nullopt;
        EXPECT_EQ(image->width(), image->height());
        // A whole number of modules, so no module is drawn wider or narrower than its neighbours.
        EXPECT_EQ(image->width() % QRCodeGenerator::modulePixels, 0);
        const QString path = folder.filePath(QStringLiteral("pairing.png"));
        EXPECT_TRUE(image->save(path));
        return host_test::readQRCode(path);
    }

    QTemporaryDir folder;
    SimulatedNetworkInterfaceSource interfaces;
    SimulatedComputerName computerName;
    // Built from the two members above, so it has to be declared after them: members are
    // initialised in the order of declaration.
    QRCodeGenerator generator{interfaces, computerName};
};

TEST_F(PairingQRCodeTest, DecodesToThePairingURLWithThePercentEncodedName) {
    // An apostrophe, spaces and a letter outside ASCII: ü is two bytes in UTF-8 and so becomes
    // `%C3%BC`.
    computerName.setName("Ada's Studio München");
    host_test::LogCapture log;
    EXPECT_EQ(generateAndDecode("192.168.1.20", 9100),
              "corvane://pair?v=1&host=192.168.1.20&port=9100&name=Ada%27s%20Studio%20M%C3%BCnchen");

    const auto image = generator.generatePairingQR("192.168.1.20", 9100);
    ASSERT_TRUE(image);
    // `%1` stands twice in the message and takes the same number both times, as the image is
    // square.
    const QString size = QString::number(image->width());
    EXPECT_TRUE(log.contains(QStringLiteral("Generated QR code for pairing (%1x%1)").arg(size)));
}

TEST_F(PairingQRCodeTest, WithoutAComputerNameTheProductNameTravels) {
    EXPECT_EQ(generateAndDecode("10.0.0.7", 50123), "corvane://pair?v=1&host=10.0.0.7&port=50123&name=Corvane%20Host");
}

TEST(QRCodeTest, TextTooLongForAnySymbolGivesNothing) {
    // The largest QR symbol holds 2953 bytes, and lower-case letters leave no denser encoding than
    // bytes.
    EXPECT_FALSE(QRCode::encode(std::string(3000, 'x')));
    const auto code = QRCode::encode("corvane://pair");
    ASSERT_TRUE(code);
    // The quiet zone counts on both sides: a symbol of 25 modules with a zone of 4 gives (25 + 8)
    // * 10 = 330 pixels.
    EXPECT_EQ(code->image(10).width(), (code->size() + 2 * QRCode::standardQuietZone) * 10);
}

// The text grid drawn back into pixels (the escape sequences dropped, every glyph two modules
// high) reads as the same symbol.
TEST(QRCodeTest, TheTextGridReadsBackAsTheSymbol) {
    const std::string url = "corvane://pair?v=1&host=192.168.1.20&port=9100&name=Corvane%20Host";
    const auto code = QRCode::encode(url);
    ASSERT_TRUE(code);
    for (const bool ansiColours : {false, true}) {
        QString grid = QString::fromStdString(code->textGrid(ansiColours));
        if (ansiColours) {
            // Black on bright white. The sequences must go before the lines are measured, as each
            // remaining character is taken for one module.
            EXPECT_TRUE(grid.startsWith("\x1b[30;107m"));
            grid.remove("\x1b[30;107m").remove("\x1b[0m");
        }
        const QStringList lines = grid.split('\n', Qt::SkipEmptyParts);
        const int side = code->size() + 2 * QRCode::standardQuietZone;
        // One line of text shows two rows of modules. A symbol's side is odd, so the last line is
        // half used: 33 rows take 17 lines.
        ASSERT_EQ(lines.size(), (side + 1) / 2);
        QImage image(side * 4, lines.size() * 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int row = 0; row < lines.size(); ++row) {
            ASSERT_EQ(lines[row].size(), side);
            for (int column = 0; column < side; ++column) {
                const QChar glyph = lines[row][column];
                // U+2580 is the upper half block, U+2584 the lower half and U+2588 the full block;
                // anything else leaves both modules white.
                const bool top = glyph == QChar(0x2580) || glyph == QChar(0x2588);
                const bool bottom = glyph == QChar(0x2584) || glyph == QChar(0x2588);
                for (int y = 0; y < 8; ++y) {
                    if (y < 4 ? !top : !bottom) continue;
                    for (int x = 0; x < 4; ++x) image.setPixel(column * 4 + x, row * 8 + y, qRgb(0, 0, 0));
                }
            }
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("grid.png"));
        ASSERT_TRUE(image.save(path));
        EXPECT_EQ(host_test::readQRCode(path), url);
    }
}

}  // namespace
}  // namespace corvane
