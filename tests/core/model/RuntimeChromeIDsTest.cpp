/*
 * Checks the ids built for browser tabs, editor windows and spaces, and the recognisers that tell
 * such reserved ids from others. Builders and recognisers must agree on the form, a prefix and
 * decimal numbers joined by hyphens, but the builders accept more: other browsers and negative
 * numbers give ids that are not recognised.
 */
#include "core/model/RuntimeChromeIDs.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(RuntimeChromeIDsTest, BuildsIds) {
    // The space inside the browser name is kept and only the case changes. A negative number keeps
    // its sign, hence the double hyphen in "safari--1-0".
    EXPECT_EQ(RuntimeChromeIDs::browserTab("Google Chrome", 1, 3), "google chrome-1-3");
    EXPECT_EQ(RuntimeChromeIDs::browserTab("Arc", 1, 2), "arc-1-2");
    EXPECT_EQ(RuntimeChromeIDs::browserTab("Safari", -1, 0), "safari--1-0");
    EXPECT_EQ(RuntimeChromeIDs::vscodeWindow(7), "vscode-7");
    EXPECT_EQ(RuntimeChromeIDs::vscodeWindow(-1), "vscode--1");
    EXPECT_EQ(RuntimeChromeIDs::space(3), "space-3");
}

TEST(RuntimeChromeIDsTest, LowerCasesBrowserNamesWithFullUnicodeMapping) {
    EXPECT_EQ(RuntimeChromeIDs::browserTab("ÉCRAN", 1, 1), "écran-1-1");
    EXPECT_EQ(RuntimeChromeIDs::browserTab("ΟΔΟΣ", 1, 1), "οδος-1-1");  // final sigma
    EXPECT_EQ(RuntimeChromeIDs::browserTab("İ", 1, 1), "i\u0307-1-1");  // one letter, two code points
}

TEST(RuntimeChromeIDsTest, RecognisesReservedIds) {
    struct Case {
        const char* id;
        bool reserved;
    };
    // A browser id needs exactly two non-empty runs of ASCII digits after the prefix, the other
    // kinds exactly one. Leading zeros pass, signs don't.
    const Case cases[] = {
        {"safari-1-2", true},
        {"safari-1-2-3", false},  // three pieces
        {"safari-1-", false},     // empty piece
        {"safari--2", false},
        {"safari-1", false},
        {"Safari-1-2", false},  // prefixes are case-sensitive
        {"google chrome-10-4", true},
        {"chrome-1-2", false},
        {"arc-1-2", false},                // built for Arc, but only two browsers are recognised
        {"safari-\xef\xbc\x91-2", false},  // full-width digit one
        {"safari-1\xcc\x81-2", false},     // digit with a combining mark
        {"vscode-", false},
        {"vscode-007", true},
        {"vscode-1a", false},
        {"vscode--1", false},
        {"VSCode-1", false},
        {"space-3", true},
        {"spaces-3", false},
        {"space-", false},
        {"space-+3", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RuntimeChromeIDs::isReserved(c.id), c.reserved) << c.id;
}

// isReserved can't show which form matched, so each recogniser is also tried on an id of another
// kind.
TEST(RuntimeChromeIDsTest, EachRecogniserTakesOnlyItsOwnForm) {
    EXPECT_TRUE(RuntimeChromeIDs::isBrowserTab("safari-1-2"));
    EXPECT_FALSE(RuntimeChromeIDs::isBrowserTab("vscode-1"));
    EXPECT_TRUE(RuntimeChromeIDs::isVSCodeWindow("vscode-1"));
    EXPECT_FALSE(RuntimeChromeIDs::isVSCodeWindow("space-1"));
    EXPECT_TRUE(RuntimeChromeIDs::isSpace("space-1"));
    EXPECT_FALSE(RuntimeChromeIDs::isSpace("safari-1-2"));
}

TEST(RuntimeChromeIDsTest, BuiltIdsOfKnownBrowsersAreRecognised) {
    EXPECT_TRUE(RuntimeChromeIDs::isReserved(RuntimeChromeIDs::browserTab("Safari", 2, 14)));
    EXPECT_TRUE(RuntimeChromeIDs::isReserved(RuntimeChromeIDs::browserTab("Google Chrome", 0, 0)));
    EXPECT_TRUE(RuntimeChromeIDs::isReserved(RuntimeChromeIDs::vscodeWindow(12)));
    EXPECT_TRUE(RuntimeChromeIDs::isReserved(RuntimeChromeIDs::space(1)));
    // The builder gives "space--1", and a sign is not a digit, so the id is not recognised.
    EXPECT_FALSE(RuntimeChromeIDs::isReserved(RuntimeChromeIDs::space(-1)));
}

}  // namespace
}  // namespace corvane
