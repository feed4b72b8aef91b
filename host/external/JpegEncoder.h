#pragma once

#include <QtCore/QSize>
#include <QtGui/QImage>

#include <cstdint>
#include <vector>

namespace corvane {

// Baseline JPEG through libjpeg-turbo, made as Qt's JPEG writer makes it (the standard tables
// at the quality given, 4:2:0 chroma, the image's density in the JFIF header), but read
// straight from 32-bit pixels: no converted copy of every row, and the byte above the colours
// is never read, so it may hold anything (X servers leave it so). Safe to call from any thread.
class JpegEncoder {
public:
    // An image handed over in horizontal stripes, top to bottom, while it is still being made.
    class Stripes {
    public:
        virtual ~Stripes() = default;
        // The next stripe: the image's width, at least one row, 32-bit RGB. It stays valid
        // until the next call.
        virtual const QImage& next() = 0;
    };

    // The JPEG of `pixels` (other formats converted to 32-bit RGB first) at `quality` (0 to
    // 100); empty for a null image or when libjpeg fails.
    static std::vector<std::uint8_t> encode(const QImage& pixels, int quality);
    // The same for an image of `size` whose rows arrive in stripes; the first stripe's density
    // goes into the header. Empty when a stripe does not fit.
    static std::vector<std::uint8_t> encode(QSize size, int quality, Stripes& stripes);
};

}  // namespace corvane
