#include "host/external/JpegEncoder.h"

#include <gtest/gtest.h>
#include <QtCore/QBuffer>
#include <QtGui/QImageWriter>

namespace corvane {
namespace {

// Colours that change from pixel to pixel, so that every quantisation table shows.
QImage noisy(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    return image.convertToFormat(format);
}

std::vector<std::uint8_t> writtenByQt(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return {bytes.begin(), bytes.end()};
}

QImage decodedJpeg(const std::vector<std::uint8_t>& jpeg) {
    return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPEG");
}

TEST(JpegEncoderTest, MakesTheBytesQtsWriterMakes) {
    struct Case {
        QSize size;
        int quality;
        int dotsPerMeter;
    };
    const Case cases[] = {
        {{1536, 864}, 80, 3780},                          // 96 dpi
        {{17, 9}, 80, 3780},                              // neither side a whole block
        {{1, 1}, 100, 3780},     {{640, 480}, 10, 4000},  // 40 dots per centimetre
        {{333, 200}, 0, 2835},                            // 72 dpi
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " q" << c.quality);
        QImage image = noisy(c.size.width(), c.size.height());
        image.setDotsPerMeterX(c.dotsPerMeter);
        image.setDotsPerMeterY(c.dotsPerMeter);
        EXPECT_EQ(JpegEncoder::encode(image, c.quality), writtenByQt(image, c.quality));
    }
}

TEST(JpegEncoderTest, TheByteAboveTheColoursIsNeverRead) {
    QImage full = noisy(64, 48);
    QImage cleared = full.copy();
    for (int y = 0; y < cleared.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(cleared.scanLine(y));
        for (int x = 0; x < cleared.width(); ++x) pixel[x] &= 0x00ffffffu;
    }
    EXPECT_EQ(JpegEncoder::encode(cleared, 80), JpegEncoder::encode(full, 80));
}

TEST(JpegEncoderTest, OtherFormatsAreEncodedAsTheirColours) {
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_Grayscale8, QImage::Format_RGB16}) {
        SCOPED_TRACE(format);
        QImage image(40, 30, format);
        image.fill(Qt::white);
        const QImage back = decodedJpeg(JpegEncoder::encode(image, 90));
        ASSERT_EQ(back.size(), QSize(40, 30));
        EXPECT_GT(qGray(back.pixel(20, 15)), 245);
    }
}

TEST(JpegEncoderTest, ANullImageHasNoJpeg) { EXPECT_TRUE(JpegEncoder::encode(QImage(), 80).empty()); }

}  // namespace
}  // namespace corvane
