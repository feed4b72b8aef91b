/*
 * Checks that scaling a picture in horizontal stripes while encoding it gives the same JPEG as
 * scaling it whole. stripesOf cuts the source and target heights into matching bands, and
 * scaledJpeg turns an image into encoded bytes of the requested size. The tests check the cuts as
 * plain numbers first, then compare the output with Qt's scaling followed by JpegEncoder, and last
 * try various pixel formats and extreme shapes.
 */
#include "host/external/JpegEncoder.h"
#include "host/external/ScreenshotEncoder.h"

#include <gtest/gtest.h>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace corvane {
namespace {

using Stripe = ScreenshotEncoder::Stripe;

// A gradient with lines of text over it, as a window looks.
QImage windowLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 40, 70));
    gradient.setColorAt(1, QColor(220, 200, 160));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    // Each line prints its own y, so a band of rows that is repeated, lost or out of place changes
    // the picture. Drawing text with QPainter needs a running QGuiApplication.
    for (int y = 16; y < height; y += 18)
        painter.drawText(8, y, QStringLiteral("int main() { return capture(%1); }").arg(y));
    return image;
}

QImage decodedScreenshot(const std::vector<std::uint8_t>& jpeg) {
    return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPEG");
}

TEST(ScreenshotEncoderTest, StripesCoverBothHeightsInOrder) {
    struct Case {
        int sourceHeight;
        int height;
        std::vector<Stripe> expected;  // empty: only the cover is checked
    };
    // An exact cut needs whole rows on both sides. 300 to 130 reduces to 30:13, and four such
    // units give 120 source rows for 52 rows; the last stripe takes the remaining 60 for 26. 1043
    // and 836 share no factor, so no shorter cut is exact.
    const Case cases[] = {
        // 5 source rows to 4: stripes of 64 rows from 80 source rows each, the last one shorter.
        {1080, 864, {}},
        {100, 50, {{0, 100, 0, 50}}},
        {300, 130, {{0, 120, 0, 52}, {120, 120, 52, 52}, {240, 60, 104, 26}}},  // 30 source rows to 13
        {1043, 836, {}},                                                        // no exact cut: source rows rounded
        {7, 1, {{0, 7, 0, 1}}},
        {2000, 1999, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceHeight << " -> " << c.height);
        const std::vector<Stripe> stripes = ScreenshotEncoder::stripesOf(c.sourceHeight, c.height);
        if (!c.expected.empty()) {
            EXPECT_EQ(stripes, c.expected);
        }
        // The running sums are where the next stripe has to start. Together with the totals after
        // the loop they rule out gaps and overlaps in both heights.
        int top = 0;
        int sourceTop = 0;
        for (const Stripe& stripe : stripes) {
            EXPECT_EQ(stripe.top, top);
            EXPECT_EQ(stripe.sourceTop, sourceTop);
            EXPECT_GT(stripe.rows, 0);
            EXPECT_LE(stripe.rows, 80);
            // Scaling only goes down here, so a stripe needs at least as many source rows as it
            // produces.
            EXPECT_GE(stripe.sourceRows, stripe.rows);
            top += stripe.rows;
            sourceTop += stripe.sourceRows;
        }
        EXPECT_EQ(top, c.height);
        EXPECT_EQ(sourceTop, c.sourceHeight);
    }
    const std::vector<Stripe> exact = ScreenshotEncoder::stripesOf(1080, 864);
    // 1080 / 80 = 13.5, so 13 full stripes are followed by a half one: it starts at source row 13
    // x 80 = 1040 and row 13 x 64 = 832, with 40 rows becoming 32.
    ASSERT_EQ(exact.size(), 14u);
    EXPECT_EQ(exact[1], (Stripe{80, 80, 64, 64}));
    EXPECT_EQ(exact.back(), (Stripe{1040, 40, 832, 32}));
}

TEST(ScreenshotEncoderTest, StripedScalingMatchesScalingTheWhole) {
    // Where the stripes cut exactly the result is Qt's own to the byte; elsewhere a row may
    // shift by a fraction of a source row at a cut, which the eye cannot see.
    struct Case {
        QSize source;
        QSize size;
        bool exact;
    };
    // 1080 to 864 is 5:4 and cuts exactly; 1043 and 800 share no factor, so the cuts there are
    // rounded.
    const Case cases[] = {
        {{1920, 1080}, {1536, 864}, true},
        {{1000, 1043}, {767, 800}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height());
        const QImage pixels = windowLike(c.source.width(), c.source.height());
        const QImage whole = pixels.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const std::vector<std::uint8_t> striped = ScreenshotEncoder::scaledJpeg(pixels, c.size, 80);
        const std::vector<std::uint8_t> reference = JpegEncoder::encode(whole, 80);
        if (c.exact) {
            EXPECT_EQ(striped, reference);
            continue;
        }
        const QImage ours = decodedScreenshot(striped);
        const QImage theirs = decodedScreenshot(reference);
        // The sizes have to agree before the loop, which reads both pictures by the same
        // coordinates.
        ASSERT_EQ(ours.size(), c.size);
        double total = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb a = ours.pixel(x, y);
                const QRgb b = theirs.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        // The sum runs over three channels of every pixel, so this is the mean difference, and it
        // must stay under one level of 256.
        EXPECT_LT(total / (3.0 * c.size.width() * c.size.height()), 1.0);
    }
}

TEST(ScreenshotEncoderTest, AnyFormatAndSize) {
    struct Case {
        QImage::Format format;
        QSize source;
        QSize size;
    };
    // The last two are extreme shapes: 3000 x 20 shrinks to just 10 rows, while 20 x 3000 yields
    // 1536 rows, at least 20 stripes when none exceeds 80 rows.
    const Case cases[] = {
        {QImage::Format_RGB32, {800, 600}, {800, 600}},  // not scaled at all
        {QImage::Format_ARGB32_Premultiplied, {800, 600}, {400, 300}},
        {QImage::Format_ARGB32, {1600, 1200}, {1536, 1152}},  // as Wayland's screencopy gives it
        {QImage::Format_RGBX8888, {800, 600}, {400, 300}},
        {QImage::Format_RGB888, {640, 480}, {320, 240}},
        {QImage::Format_RGB32, {3000, 20}, {1536, 10}},
        {QImage::Format_RGB32, {20, 3000}, {10, 1536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.size.width() << "x" << c.size.height());
        QImage pixels(c.source, c.format);
        pixels.fill(QColor(0x33, 0x66, 0x99));
        const QImage image = decodedScreenshot(ScreenshotEncoder::scaledJpeg(pixels, c.size, 90));
        ASSERT_EQ(image.size(), c.size);
        const QColor centre = image.pixelColor(c.size.width() / 2, c.size.height() / 2);
        // A flat colour survives scaling, so only JPEG loss is allowed for. Swapping red and blue
        // would give a difference of 2 x 102 = 204 and fail.
        EXPECT_LE(std::abs(centre.red() - 0x33) + std::abs(centre.green() - 0x66) + std::abs(centre.blue() - 0x99), 6);
    }
    // A null image gives empty bytes, which callers can take as the sign of failure.
    EXPECT_TRUE(ScreenshotEncoder::scaledJpeg(QImage(), {10, 10}, 80).empty());
}

}  // namespace
}  // namespace corvane
