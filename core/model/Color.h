#pragma once

#include <optional>
#include <string_view>

namespace corvane {

// An sRGB colour with red, green, blue and opacity from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    bool operator==(const Color&) const = default;

    // The conventional system accent blue, (0, 122, 255) / 255, opaque.
    static Color standardBlue();
    // The conventional system grey, (142, 142, 147) / 255, opaque.
    static Color standardGrey();

    // Parses a hex colour text such as "#FFF", "#00ff00" or "FF000080" (RRGGBBAA):
    //  1. white space and line breaks (Unicode) are trimmed from both ends, then every "#" is
    //     removed wherever it stands;
    //  2. exactly 3 characters are each doubled; the text must then be 6 or 8 characters long,
    //     counted as user-perceived characters (grapheme clusters), not bytes;
    //  3. the text is scanned as a hex number the way the platform's string scanner does:
    //     leading white space skipped, an optional "0x"/"0X", then as many ASCII hex digits
    //     as follow, the rest ignored. No digit (also none after "0x") gives absent.
    // With 6 characters the number is RRGGBB (opacity 1), with 8 it is RRGGBBAA; each byte is
    // divided by 255. At most 8 digits fit in 8 characters, so the number cannot overflow.
    // Bytes that are no valid UTF-8 each count as one (replacement) character.
    static std::optional<Color> fromHex(std::string_view text);
};

}  // namespace corvane
