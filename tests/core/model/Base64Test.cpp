#include "core/model/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// RFC 4648 test vectors, plus bytes that use "+" and "/".
TEST(Base64Test, EncodesAndDecodesStandardVectors) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "+/+/"},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.text);
        EXPECT_EQ(Base64::decode(c.text), bytesOf(c.bytes)) << c.text;
    }
}

// Long inputs take faster paths than the vectors above (by 6 and by 24 bytes); every length of
// their tails must come back, and the text must fill exactly its length.
TEST(Base64Test, LongInputsOfEveryLengthRoundTrip) {
    for (std::size_t length = 0; length <= 100; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(251 - i * 37);
        std::string text(Base64::encodedLength(length) + 1, '#');
        Base64::encodeTo(bytes, text.data());
        EXPECT_EQ(text.back(), '#') << length;
        text.pop_back();
        EXPECT_EQ(text, Base64::encode(bytes)) << length;
        EXPECT_EQ(Base64::decode(text), bytes) << length;
    }
}

TEST(Base64Test, DecodingRefusesAnythingButPaddedGroupsOfTheAlphabet) {
    const char* refused[] = {
        "Zg",            // not a multiple of four
        "Zm9",           //
        "Zm9v\nYmFy",    // line break
        "Zm9v YmFy",     // space
        " Zm9vYmFy",     //
        "Zm9vYmFy\n",    //
        "Zm-v",          // URL-safe alphabet
        "Zm_v",          //
        "Zg==Zg==",      // padding before the end
        "Z=g=",          //
        "Zm=v",          //
        "Z===",          // a lone character cannot hold a byte
        "====",          //
        "Zm9v\u00e9AA",  // non-ASCII bytes
    };
    for (const char* text : refused) EXPECT_FALSE(Base64::decode(text).has_value()) << text;
}

}  // namespace
}  // namespace corvane
