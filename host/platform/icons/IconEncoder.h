#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>
#include <string>

// Icons as phones receive them: base64 text of a PNG image.
namespace corvane::IconEncoder {

// The size of the application and Dock icons phones receive, in pixels.
inline constexpr int iconSize = 48;

// The image drawn into a transparent canvas of `size` (scaled to fit, its proportions kept,
// centred), as standard base64 of PNG data without line breaks; absent for an empty image or
// when the encoding fails.
std::optional<std::string> encodeAsBase64PNG(const QImage& image, QSize size);

// An image file read and encoded the same way into a square of `size` pixels; a vector image is
// drawn at that size directly. Absent when the file cannot be read as an image.
std::optional<std::string> encodeFileAsBase64PNG(const QString& path, int size);

}  // namespace corvane::IconEncoder
