/*
 * Checks that text is counted and cut by user-perceived characters rather than bytes or code
 * points. One table drives the count, the prefix and the split, so the three have to agree on the
 * boundaries.
 */
#include "core/model/GraphemeText.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct Case {
    const char* name;
    std::string text;
    std::size_t characters;
    std::string firstTwo;
};

TEST(GraphemeTextTest, CountsAndCutsUserPerceivedCharacters) {
    // In the flag row four regional indicators pair up into two flags, and "x" makes three. Each
    // invalid byte counts as one character.
    const Case cases[] = {
        {"ascii", "abc", 3, "ab"},
        {"empty", "", 0, ""},
        {"combining mark", "e\u0301x", 2, "e\u0301x"},
        {"family emoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467!", 2,
         "\U0001F468\u200D\U0001F469\u200D\U0001F467!"},
        {"flag", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7x", 3, "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"},
        {"crlf", "a\r\nb", 3, "a\r\n"},
        {"invalid bytes", "a\xFF\xC3!", 4, "a\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GraphemeText::characterCount(c.text), c.characters);
        EXPECT_EQ(GraphemeText::prefix(c.text, 2), c.firstTwo);
        std::string joined;
        // Joining the pieces must give back the input, so no byte is dropped or replaced, even an
        // invalid one.
        for (const std::string_view character : GraphemeText::characters(c.text)) joined += character;
        EXPECT_EQ(joined, c.text);
        EXPECT_EQ(GraphemeText::characters(c.text).size(), c.characters);
    }
}

}  // namespace
}  // namespace corvane
