/*
 * Checks glob matching and the include/exclude decision made from glob lists, mostly through
 * tables of inputs. A pattern has to cover the whole name, works on bytes and gives the same
 * answer under any locale tried here. The list tests then fix how optional include and exclude
 * lists combine. Together the rows hold details that are easy to lose in a rewrite, such as the
 * ordinary backslash.
 */
#include "core/model/GlobMatcher.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct MatchCase {
    const char* name;
    const char* pattern;
    bool expected;
};

TEST(GlobMatcherTest, MatchesLikeFnmatchWithoutEscapes) {
    const MatchCase cases[] = {
        {"notes.md", "*.md", true},
        {"dir/notes.md", "*.md", true},   // "*" crosses "/"
        {".md", "*.md", true},            // and matches a leading "."
        {"notes.md", "notes.MD", false},  // case-sensitive
        {"notes.md", "notes", false},     // the whole name must match
        {"a\\b", "a\\b", true},           // backslash is an ordinary character
        {"ab", "a\\b", false},
        {"a*", "a\\*", false},  // ... so it does not escape "*" either
        {"a\\x", "a\\*", true},
        {"cat", "c?t", true},
        {"ct", "c?t", false},
        {"b", "[a-c]", true},
        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"abc", "[", false},  // an unclosed bracket is an ordinary "["
        {"[", "[", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobMatcher::matches(c.name, c.pattern), c.expected) << c.name << " ~ " << c.pattern;
}

TEST(GlobMatcherTest, MatchesUtf8AsBytes) {
    EXPECT_TRUE(GlobMatcher::matches("café.txt", "caf*.txt"));
    EXPECT_TRUE(GlobMatcher::matches("café", "caf??"));  // "é" is two bytes
    EXPECT_FALSE(GlobMatcher::matches("café", "caf?"));
}

// The name returned by setlocale is copied into a string because a later setlocale call may
// overwrite the storage it points to.
TEST(GlobMatcherTest, IgnoresTheProcessLocale) {
    // Under a UTF-8 locale fnmatch would match "é" with a single "?".
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "C.UTF-8 not available";
    const bool matched = GlobMatcher::matches("café", "caf?");
    // The locale is process-wide state, so it is restored before the result is checked and before
    // another test can run.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_FALSE(matched);
}

TEST(GlobMatcherTest, EmbeddedNulNeverMatches) {
    using namespace std::string_literals;
    // The s suffix keeps all three bytes. As a plain C string the name would end at the NUL and
    // become "a", which does match.
    EXPECT_FALSE(GlobMatcher::matches("a\0b"s, "a"));
    EXPECT_FALSE(GlobMatcher::matches("a", "a\0*"s));
}

using Patterns = std::optional<std::vector<std::string>>;

// Gives a present list even when it is empty, so the tables can tell list({}) from std::nullopt.
Patterns list(std::initializer_list<std::string> patterns) { return std::vector<std::string>(patterns); }

TEST(GlobMatcherTest, ShouldIncludeAppliesExcludesFirst) {
    struct Case {
        const char* name;
        Patterns include;
        Patterns exclude;
        bool expected;
    };
    // An absent or empty include list lets any name through, while a list with entries needs at
    // least one match.
    const Case cases[] = {
        {"anything", std::nullopt, std::nullopt, true},
        {"anything", list({}), list({}), true},
        {"notes.md", list({}), list({"*.txt"}), true},
        {"notes.txt", list({}), list({"*.txt"}), false},
        {"notes.txt", std::nullopt, list({"*.txt"}), false},
        {"notes.md", list({"*.md"}), list({"notes.*"}), false},  // excludes win
        {"readme.md", list({"*.txt", "*.md"}), std::nullopt, true},
        {"image.png", list({"*.txt", "*.md"}), std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobMatcher::shouldInclude(c.name, c.include, c.exclude), c.expected) << c.name;
}

}  // namespace
}  // namespace corvane
