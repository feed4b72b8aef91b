#pragma once

#include <QtGui/QImage>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A QR code symbol: a square of dark and light modules, encoded by libqrencode.
class QRCode {
public:
    // Encodes the bytes in byte mode with error correction level M, in the smallest version
    // that holds them; absent when they do not fit in any version.
    static std::optional<QRCode> encode(std::string_view bytes);

    // Modules along one side.
    int size() const { return size_; }
    bool isDark(int x, int y) const { return dark_[static_cast<std::size_t>(y * size_ + x)]; }

    // The symbol in black on white, each module a square of `modulePixels`, inside a white
    // border of `quietZoneModules` modules that readers need to find it.
    QImage image(int modulePixels, int quietZoneModules = standardQuietZone) const;

    // The symbol as lines of text for a terminal, two module rows per line in the half
    // blocks "▀", "▄", "█" and spaces, a glyph's ink standing for dark modules, inside the
    // quiet zone. With `ansiColours` every line is drawn black on white, so the code reads
    // the right way round whatever the terminal's own colours.
    std::string textGrid(bool ansiColours, int quietZoneModules = standardQuietZone) const;

    static constexpr int standardQuietZone = 4;

private:
    QRCode(int size, std::vector<bool> dark) : size_(size), dark_(std::move(dark)) {}

    int size_;
    std::vector<bool> dark_;
};

}  // namespace corvane
