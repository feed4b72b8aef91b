#pragma once

#include <QtCore/QSize>
#include <QtGui/QImage>

#include <cstdint>
#include <vector>

namespace corvane {

// A screenshot scaled down with Qt's smooth scaling and encoded as JPEG, the two overlapped:
// the scaling is cut into horizontal stripes, which threads of Qt's global pool and the
// encoding thread itself scale side by side, and the encoder takes each stripe, top to
// bottom, as soon as it is ready. Meant to run on a thread of the global pool, where Qt's
// scaling keeps to the calling thread (elsewhere it shares each stripe out to the pool).
class ScreenshotEncoder {
public:
    // The JPEG of `pixels` scaled to `size` (never enlarged) at `quality` (0 to 100); empty
    // when the pixels are null or the encoding fails.
    static std::vector<std::uint8_t> scaledJpeg(const QImage& pixels, QSize size, int quality);

    // Rows of the scaled image and the rows of the pixels they are scaled from.
    struct Stripe {
        int sourceTop;
        int sourceRows;
        int top;
        int rows;
        friend bool operator==(const Stripe&, const Stripe&) = default;
    };
    // The stripes of scaling `sourceHeight` rows to `height`: about `stripeRows` rows each, cut
    // where a scaled row begins exactly on a source row when the two heights allow it, so that
    // every stripe is scaled by the same factor as the whole.
    static std::vector<Stripe> stripesOf(int sourceHeight, int height, int stripeRows = 64);
};

}  // namespace corvane
