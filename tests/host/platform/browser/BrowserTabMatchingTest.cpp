/*
 * Pins down how a wanted pattern is compared with a tab's address. The two sides are prepared
 * differently: a pattern is lower-cased and keeps its query and fragment, while a tab address
 * keeps its case and loses both. The comparison by mode then ignores the case of the address.
 */
#include "host/platform/browser/BrowserTabMatching.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using BrowserTabMatching::matches;
using BrowserTabMatching::normalizePattern;
using BrowserTabMatching::normalizeTabAddress;

TEST(BrowserTabMatchingTest, PatternsLoseEverySchemeAndOneSlashButKeepQueryAndFragment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://GitHub.com/Corvane/Deck/", "github.com/corvane/deck"},
        // Only lower-case schemes are removed; an upper-case one stays, lower-cased.
        {"HTTPS://GitHub.com/Deck/", "https://github.com/deck"},
        {"http://a.test/x?q=1#top", "a.test/x?q=1#top"},
        // Anywhere in the text, not only at its start.
        {"see https://a.test and http://b.test//", "see a.test and b.test/"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& [pattern, normalized] : cases) EXPECT_EQ(normalizePattern(pattern), normalized) << pattern;
}

TEST(BrowserTabMatchingTest, TabAddressesLoseTheirLeadingSchemeQueryFragmentAndOneSlash) {
    // The slash is judged after the query and fragment are gone: the first address is cut to
    // "GitHub.com/Corvane/" and then loses its last slash. Of two closing slashes one stays, and
    // schemes other than http and https are kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://GitHub.com/Corvane/?tab=readme#top", "GitHub.com/Corvane"},
        {"http://a.test/x#part?not-a-query", "a.test/x"},
        {"file:///home/me/notes.html", "file:///home/me/notes.html"},
        {"about:blank", "about:blank"},
        {"https://a.test//", "a.test/"},
    };
    for (const auto& [address, normalized] : cases) EXPECT_EQ(normalizeTabAddress(address), normalized) << address;
}

TEST(BrowserTabMatchingTest, ModesCompareInLowerCase) {
    struct Case {
        std::string address;
        std::string pattern;
        URLMatchMode mode;
        bool matches;
    };
    // The patterns are in lower case, as normalizePattern leaves them, so the first row matches
    // only if the address is lowered here. A pattern with a query cannot equal an address that has
    // lost its own. Quotes and backslashes are compared as plain text, and an empty pattern is
    // contained in any address.
    const std::vector<Case> cases = {
        {"GitHub.com/Corvane", "github.com/corvane", URLMatchMode::exact, true},
        {"github.com/corvane/deck", "github.com/corvane", URLMatchMode::exact, false},
        {"github.com/corvane/deck", "github.com/corvane", URLMatchMode::startsWith, true},
        {"www.github.com/corvane", "github.com", URLMatchMode::startsWith, false},
        {"www.github.com/corvane", "github.com", URLMatchMode::contains, true},
        {"a.test/x", "a.test/x?q=1", URLMatchMode::exact, false},
        {"a.test/\"quoted\\path", "\"quoted\\", URLMatchMode::contains, true},
        {"anything", "", URLMatchMode::contains, true},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(matches(each.address, each.pattern, each.mode), each.matches)
            << each.address << " / " << each.pattern;
    }
}

}  // namespace
}  // namespace corvane
