/*
 * Checks the section types and the chrome setting of a page, which is either a flag or a list of
 * live sections. Decoding tries both shapes and refuses the buttons section in a list. The setting
 * is then combined with a section order and a set of enabled sections to give the rows to show.
 */
#include "core/model/ConfigPage.h"
#include "core/model/PageChrome.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;
using enum SectionType;

// Has buttons besides the four live sections, so the row tests can show that it is filtered out.
const std::vector<SectionType> defaultOrder = {dock, tabs, vscode, spaces, buttons};
const std::set<SectionType> allLive = {dock, tabs, vscode, spaces};

// Raw texts are case-sensitive, and in a list the failure points at the element: "Tabs" is at
// index 1.
TEST(SectionType, RawTextsAndCases) {
    EXPECT_EQ(codec::allCases<SectionType>(), (std::array{dock, tabs, vscode, spaces, buttons}));
    EXPECT_EQ(codec::rawText(vscode), "vscode");
    EXPECT_EQ(codec::enumFromRawText<SectionType>("spaces"), spaces);
    EXPECT_EQ(codec::enumFromRawText<SectionType>("Spaces"), std::nullopt);
    auto decoded = fromJSON<std::vector<SectionType>>(R"(["dock","Tabs"])");
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, Kind::DataCorrupted);
    EXPECT_EQ(decoded.error().pathText(), "1");
}

TEST(PageChrome, DecodesAFlagOrAListOfLiveRows) {
    struct Case {
        const char* yaml;
        PageChrome expected;
    };
    // Order and repeats are kept as written. An empty list stays a list and does not turn into the
    // flag false, although both show no rows.
    const Case cases[] = {
        {"true", true},
        {"no", false},
        {"[]", PageChrome::fromRows({})},
        {"[spaces, dock]", {spaces, dock}},
        {"[tabs, tabs]", {tabs, tabs}},
    };
    for (const Case& testCase : cases) {
        auto chrome = fromYAML<PageChrome>(testCase.yaml);
        ASSERT_TRUE(chrome) << testCase.yaml << ": " << chrome.error().describe();
        EXPECT_EQ(*chrome, testCase.expected) << testCase.yaml;
    }
    auto fromPhone = fromJSON<PageChrome>(R"(["vscode"])");
    ASSERT_TRUE(fromPhone);
    EXPECT_EQ(*fromPhone, (PageChrome{vscode}));
}

// An unknown name and a known but non-live one give the same message, and both are reported at the
// chrome itself. Only the offending text differs, even when it is empty.
TEST(PageChrome, RefusesRowsThatAreNotLiveSections) {
    for (const auto& [json, found] : {std::pair{R"(["dock","buttons"])", "buttons"}, std::pair{R"(["Dock"])", "Dock"},
                                      std::pair{R"(["spaces",""])", ""}}) {
        auto page = fromJSON<ConfigPage>(std::string(R"({"id":"p","buttons":[],"chrome":)") + json + "}");
        ASSERT_FALSE(page) << json;
        EXPECT_EQ(page.error().kind, Kind::DataCorrupted) << json;
        EXPECT_EQ(page.error().pathText(), "chrome") << "the failure sits at the chrome itself";
        EXPECT_EQ(page.error().description,
                  std::string("chrome rows must be dock, tabs, vscode, or spaces (found \"") + found + "\")");
    }
}

// A value that is neither a boolean nor a list is reported as a failed list, so the expected type
// in the error is a sequence.
TEST(PageChrome, ValuesThatAreNeitherFailAsAList) {
    for (const char* yaml : {"chrome: dock", "chrome: 1", "chrome: {dock: true}"}) {
        auto page = fromYAML<ConfigPage>(std::string("id: p\nbuttons: []\n") + yaml + "\n");
        ASSERT_FALSE(page) << yaml;
        EXPECT_EQ(page.error().kind, Kind::TypeMismatch) << yaml;
        EXPECT_EQ(page.error().expected, codec::ExpectedType::Sequence) << yaml;
    }
    auto text = fromJSON<PageChrome>(R"("dock")");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().expected, codec::ExpectedType::Sequence);

    // Unlike a wrong name, an element of the wrong type is reported at its own index.
    auto element = fromJSON<PageChrome>(R"(["dock", 3])");
    ASSERT_FALSE(element);
    EXPECT_EQ(element.error().kind, Kind::TypeMismatch);
    EXPECT_EQ(element.error().pathText(), "1");
}

TEST(PageChrome, EncodesAsWritten) {
    EXPECT_EQ(jsonText(PageChrome{spaces, dock}), R"(["spaces","dock"])");
    EXPECT_EQ(jsonText(PageChrome(false)), "false");
    EXPECT_EQ(jsonText(PageChrome::fromRows({})), "[]");
    // Round trips through a page, so both shapes are also covered as a nested field.
    expectYAMLRoundTrip(ConfigPage{.id = "p", .chrome = PageChrome{tabs, vscode}});
    expectYAMLRoundTrip(ConfigPage{.id = "p", .chrome = PageChrome(true)});
}

// The order argument is walked, and a section is kept if it is enabled and the chrome shows it.
// With the chrome {spaces, dock} and the default order the result is {dock, spaces}: the chrome's
// own order has no effect. A section repeated in the order is repeated in the result.
TEST(PageChrome, RowsFollowTheOrderAndTheEnabledSet) {
    struct Case {
        const char* name;
        PageChrome chrome;
        std::vector<SectionType> order;
        std::set<SectionType> enabled;
        std::vector<SectionType> expected;
    };
    const Case cases[] = {
        {"flag on", true, defaultOrder, {dock, spaces, buttons}, {dock, spaces}},
        {"flag off", false, defaultOrder, allLive, {}},
        {"list in another order", {spaces, dock}, defaultOrder, allLive, {dock, spaces}},
        {"listed but not enabled", {tabs}, defaultOrder, {dock, spaces}, {}},
        {"order repeats a kind", {dock}, {dock, buttons, dock}, allLive, {dock, dock}},
        {"order decides what is asked", true, {spaces, tabs}, allLive, {spaces, tabs}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.chrome.rows(testCase.order, testCase.enabled), testCase.expected) << testCase.name;
    }
}

TEST(PageChrome, ShowsAnyRowAndShows) {
    EXPECT_TRUE(PageChrome(true).showsAnyRow());
    EXPECT_FALSE(PageChrome(false).showsAnyRow());
    EXPECT_FALSE(PageChrome::fromRows({}).showsAnyRow());
    EXPECT_TRUE((PageChrome{tabs}).showsAnyRow());

    // Even with the flag on, buttons is not a chrome row.
    EXPECT_FALSE(PageChrome(true).shows(buttons));
    EXPECT_TRUE(PageChrome(true).shows(vscode));
    EXPECT_TRUE((PageChrome{tabs}).shows(tabs));
    EXPECT_FALSE((PageChrome{tabs}).shows(dock));
}

}  // namespace
}  // namespace corvane
