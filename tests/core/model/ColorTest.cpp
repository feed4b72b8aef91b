#include "core/model/Color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

Color rgba(int red, int green, int blue, int alpha = 255) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0};
}

TEST(ColorTest, FromHexReadsValidTexts) {
    struct Case {
        std::string text;
        Color expected;
    };
    const Case cases[] = {
        {"#FFF", rgba(255, 255, 255)},
        {"  #00ff00  ", rgba(0, 255, 0)},
        {"\t\n#00ff00\r\n", rgba(0, 255, 0)},
        {"\u00a0\u3000#00ff00\u2028", rgba(0, 255, 0)},  // Unicode white space is trimmed too
        {"FF000080", rgba(255, 0, 0, 128)},
        {"#abc", rgba(0xaa, 0xbb, 0xcc)},
        {"#aabbcc", rgba(0xaa, 0xbb, 0xcc)},
        {"#AaBbCc", rgba(0xaa, 0xbb, 0xcc)},
        {"##12#34#56", rgba(0x12, 0x34, 0x56)},  // every "#" goes, wherever it stands
        {"#12zz56", rgba(0, 0, 0x12)},           // digits end at "z": the number is 0x12
        {"1234zzzz", rgba(0, 0, 0x12, 0x34)},    // eight characters: still RRGGBBAA
        {"0x1234", rgba(0, 0x12, 0x34)},         // the scanner's "0x" prefix
        {"0X123456", rgba(0, 0x12, 0x34, 0x56)},
        {"# 12345", rgba(0x01, 0x23, 0x45)},  // the scanner skips leading white space
    };
    for (const auto& c : cases) EXPECT_EQ(Color::fromHex(c.text), c.expected) << c.text;
}

TEST(ColorTest, FromHexRefusesWrongLengthsAndNonHexStarts) {
    const char* refused[] = {
        "",
        "#",
        "12345",       // 5 digits
        "1234567",     // 7 digits
        "123456789a",  // 10 digits
        "#ab",
        "G12345",  // six characters starting with G
        "zzzzzz",
        "0xzzzz",          // a prefix without digits
        "12 34",           // 5 characters: inner white space stays
        "123456\xc3\xa9",  // 7 characters in 8 bytes: "é" is one character
    };
    for (const char* text : refused) EXPECT_FALSE(Color::fromHex(text).has_value()) << text;
}

TEST(ColorTest, FromHexCountsCharactersNotBytes) {
    // "é" is one character in two bytes: six characters, the digits stop at it.
    EXPECT_EQ(Color::fromHex("1234\xc3\xa9"
                             "5"),
              rgba(0, 0x12, 0x34));
    // "e" plus a combining acute accent is one character too.
    EXPECT_EQ(Color::fromHex("12345e\xcc\x81"), rgba(0x12, 0x34, 0x5e));
    // Three characters, one of them non-ASCII, are doubled to six.
    EXPECT_EQ(Color::fromHex("1a\xc3\xa9"), rgba(0, 0x11, 0xaa));
}

TEST(ColorTest, StandardColorsAreOpaqueSystemValues) {
    EXPECT_EQ(Color::standardBlue(), rgba(0, 122, 255));
    EXPECT_EQ(Color::standardGrey(), rgba(142, 142, 147));
}

}  // namespace
}  // namespace corvane
