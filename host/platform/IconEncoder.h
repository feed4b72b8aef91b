#pragma once

#include <QtCore/QSize>
#include <QtGui/QImage>

#include <optional>
#include <string>

// Icons as phones receive them: base64 text of a PNG image.
namespace corvane::IconEncoder {

// The image drawn into a transparent canvas of `size` (scaled to fit, its proportions kept,
// centred), as standard base64 of PNG data without line breaks; absent for an empty image or
// when the encoding fails.
std::optional<std::string> encodeAsBase64PNG(const QImage& image, QSize size);

}  // namespace corvane::IconEncoder
