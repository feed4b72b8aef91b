/*
 * Compresses 32-bit pixels to a JPEG in memory through libjpeg. Both `encode` overloads meet in
 * the stripe version, which sets up the error trap and the growing output vector; `compress` then
 * pulls stripes and feeds their rows to the library. A libjpeg error leaves `compress` by
 * `longjmp`, so the objects that need cleaning up live in `encode`, which releases them on success
 * and failure alike.
 */
#include "host/external/JpegEncoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#if !defined(JCS_EXTENSIONS)
#error "JpegEncoder needs libjpeg-turbo's extended colour spaces"
#endif

namespace corvane {

namespace {

// libjpeg's default error handler ends the process; ours jumps back to the encoder's entry.
struct ErrorTrap {
    // Must stay the first member: `exit` gets only a pointer to the manager and casts it back to
    // the whole trap.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};

    static void exit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }
    // Replaces the default handler, which prints messages to stderr.
    static void ignore(j_common_ptr) {}
};

// Compressed bytes go straight into the vector, which doubles whenever libjpeg fills it.
struct VectorDestination {
    // Must stay the first member, because `of` casts libjpeg's `dest` pointer back to this struct.
    jpeg_destination_mgr manager{};
    std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t initialSize = 0;

    static VectorDestination& of(j_compress_ptr info) { return *reinterpret_cast<VectorDestination*>(info->dest); }
    // The size set by `encode` is a quarter byte per pixel with a floor: 1920 x 1080 starts at
    // 518400 bytes, while 100 x 100 would give 2500 and is raised to 4096. The floor also matters
    // to `grow`, since doubling zero would gain nothing.
    static void start(j_compress_ptr info) {
        VectorDestination& self = of(info);
        self.bytes->resize(self.initialSize);
        self.manager.next_output_byte = self.bytes->data();
        self.manager.free_in_buffer = self.bytes->size();
    }
    // Called when the buffer is full, so all of the vector counts as used: 4096 becomes 8192 and
    // writing goes on at offset 4096. Both fields are set anew because the resize may move the
    // data. `TRUE` tells libjpeg to carry on rather than suspend.
    static boolean grow(j_compress_ptr info) {
        VectorDestination& self = of(info);
        const std::size_t used = self.bytes->size();
        self.bytes->resize(used * 2);
        self.manager.next_output_byte = self.bytes->data() + used;
        self.manager.free_in_buffer = self.bytes->size() - used;
        return TRUE;
    }
    // Cuts the unused tail: 8192 bytes with 3000 free leave a JPEG of 5192.
    static void finish(j_compress_ptr info) {
        VectorDestination& self = of(info);
        self.bytes->resize(self.bytes->size() - self.manager.free_in_buffer);
    }
};

// The JFIF density Qt's writer stores: in dots per inch or per centimetre, whichever the
// image's resolution comes closer to a whole number in.
void setDensity(jpeg_compress_struct& info, const QImage& pixels) {
    // An image at 3780 dots per metre has 96.012 per inch, off by 0.024 over both axes, and 37.8
    // per centimetre, off by 0.4, or 1.016 once scaled by 2.54 to compare with inches. Inches win
    // and 96 is stored. At 4000 dots per metre, centimetres win with exactly 40.
    const double perInchX = pixels.dotsPerMeterX() * 0.0254;
    const double perInchY = pixels.dotsPerMeterY() * 0.0254;
    const double perCentimetreX = pixels.dotsPerMeterX() / 100.0;
    const double perCentimetreY = pixels.dotsPerMeterY() / 100.0;
    const double offInch = std::abs(perInchX - std::round(perInchX)) + std::abs(perInchY - std::round(perInchY));
    const double offCentimetre = (std::abs(perCentimetreX - std::round(perCentimetreX)) +
                                  std::abs(perCentimetreY - std::round(perCentimetreY))) *
                                 2.54;
    const bool inches = offInch < offCentimetre;
    // JFIF unit codes: 1 is dots per inch, 2 dots per centimetre.
    info.density_unit = inches ? 1 : 2;
    info.X_density = static_cast<UINT16>(std::lround(inches ? perInchX : perCentimetreX));
    info.Y_density = static_cast<UINT16>(std::lround(inches ? perInchY : perCentimetreY));
}

// A null image fails on its format. Requiring at least one row keeps the loop in `compress` moving
// forward with each stripe.
bool fits(const QImage& stripe, int width) {
    const bool bgrx = stripe.format() == QImage::Format_RGB32 || stripe.format() == QImage::Format_ARGB32;
    return bgrx && stripe.width() == width && stripe.height() > 0;
}

// Holds no object with a destructor: an error jumps out of it.
bool compress(jpeg_compress_struct& info, ErrorTrap& errors, VectorDestination& destination, QSize size, int quality,
              JpegEncoder::Stripes& stripes) {
    // Set before the first libjpeg call so that errors in any of them land here, where `setjmp`
    // returns 1.
    if (setjmp(errors.jump)) return false;
    // Clears the struct except for the error manager, so `dest` has to be assigned afterwards.
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    // Fetched before compression starts, since its density goes into the header.
    const QImage* stripe = &stripes.next();
    if (!fits(*stripe, size.width())) return false;
    info.image_width = static_cast<JDIMENSION>(size.width());
    info.image_height = static_cast<JDIMENSION>(size.height());
    // 32-bit RGB lies in memory as blue, green, red and the unused byte (little-endian).
    info.in_color_space = JCS_EXT_BGRX;
    info.input_components = 4;
    // The defaults depend on the input colour space set above, and they reset the density, so
    // `setDensity` has to follow.
    jpeg_set_defaults(&info);
    setDensity(info, *stripe);
    // `TRUE` holds the quantisation values within the baseline range.
    jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    constexpr int batch = 16;
    JSAMPROW rows[batch];
    int row = 0;  // in the stripe
    // With 40 rows in stripes of 25 and 15, the batches are 16, 9 and 15 rows. The next stripe is
    // requested only while rows are still due, so `next` is not called after the last one.
    while (info.next_scanline < info.image_height) {
        if (row == stripe->height()) {
            stripe = &stripes.next();
            if (!fits(*stripe, size.width())) return false;
            row = 0;
        }
        // The third bound ignores rows of a last stripe that reaches below the image.
        const int count =
            std::min({batch, stripe->height() - row, static_cast<int>(info.image_height - info.next_scanline)});
        // libjpeg's interface takes non-const rows, though it only reads them when compressing.
        for (int line = 0; line < count; ++line) rows[line] = const_cast<JSAMPROW>(stripe->constScanLine(row + line));
        // The number of rows taken need not be checked: the destination does not suspend, so the
        // whole batch is consumed.
        jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count));
        row += count;
    }
    jpeg_finish_compress(&info);
    return true;
}

// Presents an existing image as one stripe. It keeps a reference, so the image must outlive it.
class WholeImage final : public JpegEncoder::Stripes {
public:
    explicit WholeImage(const QImage& pixels) : pixels_(pixels) {}
    const QImage& next() override { return pixels_; }

private:
    const QImage& pixels_;
};

}  // namespace

std::vector<std::uint8_t> JpegEncoder::encode(const QImage& pixels, int quality) {
    if (pixels.isNull()) return {};
    // Compared with its own width, the image is tested only for format and rows; a suitable one is
    // shared, not converted.
    const QImage source = fits(pixels, pixels.width()) ? pixels : pixels.convertToFormat(QImage::Format_RGB32);
    WholeImage whole(source);
    return encode(source.size(), quality, whole);
}

std::vector<std::uint8_t> JpegEncoder::encode(QSize size, int quality, Stripes& stripes) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as blue, green, red, unused");
    if (size.isEmpty()) return {};
    std::vector<std::uint8_t> bytes;
    ErrorTrap errors;
    jpeg_compress_struct info{};
    // Fills in the default handlers, so the two replacements must come after it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &ErrorTrap::exit;
    errors.manager.output_message = &ErrorTrap::ignore;
    VectorDestination destination;
    destination.manager.init_destination = &VectorDestination::start;
    destination.manager.empty_output_buffer = &VectorDestination::grow;
    destination.manager.term_destination = &VectorDestination::finish;
    destination.bytes = &bytes;
    // A screenshot at quality 80 takes about a quarter of a byte per pixel.
    destination.initialSize = std::max<std::size_t>(4096, std::size_t(size.width()) * size.height() / 4);

    const bool written = compress(info, errors, destination, size, quality, stripes);
    // Needed after a failure as well, to free what libjpeg allocated; the zeroed `info` makes it
    // harmless if nothing was.
    jpeg_destroy_compress(&info);
    // After an error the vector holds a partial, untrimmed stream, which is discarded.
    if (!written) return {};
    return bytes;
}

}  // namespace corvane
