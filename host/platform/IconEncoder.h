#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>
#include <string>

// Icons as the phones receive them: an image drawn into a square of the icon size (stretched
// to fill it, copied at full opacity over a transparent ground), as base64 of its PNG without
// line breaks.
namespace corvane::IconEncoder {

// The size of Dock and launch-button icons, in pixels.
inline constexpr int iconSize = 48;

// Absent when there is nothing to draw or the PNG cannot be written.
std::optional<std::string> encodeAsBase64PNG(const QImage& image, int size);

// An image file read and encoded the same way; a vector image is drawn at the size directly.
// Absent when the file cannot be read as an image.
std::optional<std::string> encodeFileAsBase64PNG(const QString& path, int size);

}  // namespace corvane::IconEncoder
