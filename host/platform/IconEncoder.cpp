/*
 * Turns an image or an image file into base64 PNG text of a square canvas. The file variant only
 * decodes and leaves the checks to the image variant, so an unreadable file arrives there as a
 * null image and gives no result.
 */
#include "host/platform/IconEncoder.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

namespace corvane::IconEncoder {

std::optional<std::string> encodeAsBase64PNG(const QImage& image, int size) {
    if (image.isNull() || size <= 0) return std::nullopt;
    QImage canvas;
    if (image.size() == QSize(size, size)) {
        // Copying over a transparent ground at the same size keeps every pixel as it is.
        canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        canvas = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        // The painter lives only in this block: it must be finished with the canvas before the
        // canvas is saved.
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, size, size), image, image.rect());
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG")) return std::nullopt;
    return png.toBase64().toStdString();
}

std::optional<std::string> encodeFileAsBase64PNG(const QString& path, int size) {
    QImageReader reader(path);
    const QByteArray format = reader.format();
    // Vector icons are rendered directly at the target size, which avoids blurring them by scaling
    // pixels afterwards. Other formats are read at their own size and scaled while drawing.
    if (format == "svg" || format == "svgz") reader.setScaledSize(QSize(size, size));
    return encodeAsBase64PNG(reader.read(), size);
}

}  // namespace corvane::IconEncoder
