/*
 * Exercises the UTF-8 helpers from both sides: decoding well-formed and broken bytes, validating
 * whole texts, and writing scalars that must read back unchanged. Broken input is no error for
 * decode, which gives U+FFFD and goes on, whereas isWellFormed rejects the whole text for the same
 * bytes.
 */
#include "core/yaml/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Each case: the bytes and the scalars they read as.
TEST(UTF8, ReadsWellFormedSequencesAndOneReplacementPerIllFormedPart) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> scalars;
    };
    // A started sequence that breaks off costs one replacement for its valid beginning, so E2 82
    // before x gives one. Where the second byte already cannot follow the first, as in F4 90 80
    // 80, each of the four bytes gives its own.
    const Case cases[] = {
        {"one to four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', U'é', U'€', U'\U0001F600'}},
        {"the last scalar", "\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {U'\uFFFD', U'\uFFFD', U'\uFFFD', U'\uFFFD'}},
        {"overlong", "\xC0\xAF", {U'\uFFFD', U'\uFFFD'}},
        {"surrogate", "\xED\xA0\x80", {U'\uFFFD', U'\uFFFD', U'\uFFFD'}},
        {"cut short before a letter", "\xE2\x82x", {U'\uFFFD', U'x'}},
        {"cut short at the end", "\xF0\x9F\x98", {U'\uFFFD'}},
        {"lone continuation", "\x80z", {U'\uFFFD', U'z'}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> scalars;
        // The loop has no step of its own: decode must move offset forward even on a bad byte, or
        // it would never end.
        for (std::size_t offset = 0; offset < c.text.size();) scalars.push_back(UTF8::decode(c.text, offset));
        EXPECT_EQ(scalars, c.scalars) << c.name;
    }
}

// Well-formed texts long enough to be checked a word at a time, with what breaks them at
// either end of a word and across one.
TEST(UTF8, TellsWhetherAWholeTextIsWellFormed) {
    const std::string ascii = "pages:\n  - id: p1\n    label: Deploy\n";
    const std::string mixed = ascii + "    label: \xF0\x9F\x9A\x80 Launch \xC3\xA9t\xC3\xA9\n" + ascii;
    EXPECT_TRUE(UTF8::isWellFormed(""));
    EXPECT_TRUE(UTF8::isWellFormed(ascii));
    EXPECT_TRUE(UTF8::isWellFormed(mixed));
    EXPECT_TRUE(UTF8::isWellFormed("\xF4\x8F\xBF\xBF"));
    for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xF0\x9F\x98"}) {
        // These positions are character boundaries, so only the inserted bytes break the text.
        // With eight-byte words, C0 AF at 7 straddles the first two; at the very end, F0 9F 98 is
        // cut off by the end of the text.
        for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{7}, ascii.size(), mixed.size()}) {
            std::string text = mixed;
            text.insert(at, bad);
            EXPECT_FALSE(UTF8::isWellFormed(text)) << "at " << at;
        }
    }
}

TEST(UTF8, WritesWhatItReads) {
    for (char32_t scalar : {U'a', U'é', U'€', U'\uFFFF', U'\U0001F600', U'\U0010FFFF'}) {
        std::string text;
        UTF8::append(scalar, text);
        std::size_t offset = 0;
        // The expected lengths run 1, 2, 3, 3, 4 and 4 bytes; U+FFFF is a noncharacter but still
        // has to survive the round trip.
        EXPECT_EQ(UTF8::sequenceLength(text, 0), static_cast<int>(text.size()));
        EXPECT_EQ(UTF8::decode(text, offset), scalar);
        EXPECT_EQ(offset, text.size());
    }
    EXPECT_EQ(UTF8::byteOrderMarkLength("\xEF\xBB\xBFkey: 1"), 3u);
    EXPECT_EQ(UTF8::byteOrderMarkLength("\xEF\xBBkey"), 0u);
}

}  // namespace
}  // namespace corvane
