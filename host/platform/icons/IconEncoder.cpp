/*
 * Fits an image into a canvas of the exact size asked for and encodes that as PNG, then base64;
 * files are read first and take the same path.
 */
#include "host/platform/icons/IconEncoder.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

namespace corvane::IconEncoder {

std::optional<std::string> encodeAsBase64PNG(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty()) return std::nullopt;
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // An image of 100 × 50 for a 48 × 48 canvas becomes 48 × 24 and is drawn at (0, 12).
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG")) return std::nullopt;
    return png.toBase64().toStdString();
}

std::optional<std::string> encodeFileAsBase64PNG(const QString& path, int size) {
    QImageReader reader(path);
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz") reader.setScaledSize(QSize(size, size));
    // A failed read gives a null image, which the encoder answers with nullopt.
    return encodeAsBase64PNG(reader.read(), QSize(size, size));
}

}  // namespace corvane::IconEncoder
