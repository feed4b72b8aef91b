/*
 * Encodes a wide image into a square, decodes the text again and looks at single pixels, which
 * covers scaling, placement and base64 in one pass.
 */
#include "host/platform/icons/IconEncoder.h"

#include <gtest/gtest.h>
#include <QtGui/QImage>

namespace corvane {
namespace {

QImage decodedBase64PNG(const std::string& text) {
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(text)), "PNG");
}

TEST(IconEncoder, DrawsTheImageIntoTheSizeKeepingItsProportions) {
    QImage wide(100, 50, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const auto encoded = IconEncoder::encodeAsBase64PNG(wide, QSize(48, 48));
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->find('\n'), std::string::npos);
    const QImage image = decodedBase64PNG(*encoded);
    ASSERT_EQ(image.size(), QSize(48, 48));
    // 100x50 fits a width of 48 as 48x24. Centred, that covers rows 12 to 35, so row 24 is red and
    // row 2 empty.
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(24, 2).alpha(), 0) << "transparent above the wide image";
    EXPECT_FALSE(IconEncoder::encodeAsBase64PNG(QImage(), QSize(48, 48)));
}

}  // namespace
}  // namespace corvane
