/*
 * Turns bytes into a square grid of modules and draws that grid as pixels or terminal text. encode
 * copies libqrencode's result into a row-by-row bit vector, and both renderers read it through
 * isDark, adding the quiet zone themselves.
 */
#include "host/platform/qrcode/QRCode.h"

#include <qrencode.h>

#include <cstring>
#include <memory>

namespace corvane {

std::optional<QRCode> QRCode::encode(std::string_view bytes) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> symbol(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!symbol) return std::nullopt;
    const int size = symbol->width;
    std::vector<bool> dark(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    // libqrencode keeps the colour in the lowest bit of each module's byte; the other bits
    // describe its role and are dropped.
    for (std::size_t i = 0; i < dark.size(); ++i) dark[i] = (symbol->data[i] & 1) != 0;
    return QRCode(size, std::move(dark));
}

QImage QRCode::image(int modulePixels, int quietZoneModules) const {
    // A 21-module symbol with a border of 4 at 10 pixels gives (21 + 8) * 10 = 290 pixels a side.
    const int side = (size_ + 2 * quietZoneModules) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(0xFF);
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            if (!isDark(x, y)) continue;
            const int left = (x + quietZoneModules) * modulePixels;
            const int top = (y + quietZoneModules) * modulePixels;
            // Goes through scanLine for each row because QImage pads rows to 4 bytes: 290 pixels
            // take 292.
            for (int row = top; row < top + modulePixels; ++row)
                std::memset(image.scanLine(row) + left, 0x00, static_cast<std::size_t>(modulePixels));
        }
    }
    return image;
}

std::string QRCode::textGrid(bool ansiColours, int quietZoneModules) const {
    // Modules outside the symbol are the light quiet zone.
    const auto darkAt = [&](int x, int y) {
        x -= quietZoneModules;
        y -= quietZoneModules;
        return x >= 0 && y >= 0 && x < size_ && y < size_ && isDark(x, y);
    };
    const int side = size_ + 2 * quietZoneModules;
    std::string text;
    // With 29 rows this makes 15 lines; the last one's lower half lies outside the grid, where
    // darkAt answers light.
    for (int y = 0; y < side; y += 2) {
        if (ansiColours) text += "\x1b[30;107m";
        for (int x = 0; x < side; ++x) {
            const bool top = darkAt(x, y);
            const bool bottom = darkAt(x, y + 1);
            text += top ? (bottom ? "█" : "▀") : (bottom ? "▄" : " ");
        }
        if (ansiColours) text += "\x1b[0m";
        text += '\n';
    }
    return text;
}

}  // namespace corvane
