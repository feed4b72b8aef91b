/*
 * Checks the validator that looks for id and navigation faults in a decoded deck. Each table row
 * holds a YAML fragment, which deckWith completes and decodes into a Config, and the parameterized
 * test compares the outcome with the row's expected error or with success. The rows fix which ids
 * must be distinct, how ids are compared and which fault is reported when a deck has several. A
 * separate test covers equality and case access of the error type, on which the table's
 * comparisons rest.
 */
#include "core/services/ConfigValidator.h"

#include "core/codec/Coding.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvane {
namespace {

// The fragment follows directly after the version and grid lines, so it must start with a
// top-level key in column one and must not supply version or grid itself.
Config deckWith(std::string_view pagesAndNav) {
    return coding_test::decodedYAML<Config>("version: 1\ngrid: {columns: 3}\n" + std::string(pagesAndNav));
}

struct ValidationCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits or underscores.
    std::string name;
    std::string yaml;
    std::optional<ConfigValidationError> expected;  // absent: the deck passes
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidationCase.
void PrintTo(const ValidationCase& validationCase, std::ostream* out) { *out << validationCase.name; }

class ConfigValidatorTest : public testing::TestWithParam<ValidationCase> {};

TEST_P(ConfigValidatorTest, ReportsTheFirstFault) {
    Config config = deckWith(GetParam().yaml);
    // Validation may only report: this copy lets the last check catch a change to the deck,
    // whether it passed or failed.
    const Config before = config;
    auto result = ConfigValidator::validate(config);
    if (GetParam().expected) {
        ASSERT_FALSE(result) << GetParam().yaml;
        EXPECT_EQ(result.error(), *GetParam().expected) << GetParam().yaml;
    } else {
        EXPECT_TRUE(result) << GetParam().yaml;
    }
    EXPECT_EQ(config, before);
}

using E = ConfigValidationError;

// Rows with two faults fix the order of checks. In DuplicatePageBeforeItsEntries the second page
// repeats both page id main and button id a, and the page is reported, so a page's id is checked
// before its entries. Page, group and button ids are separate sets, each spanning the whole deck:
// group g and button g may coexist, but button a on page one clashes with button a inside a group
// on page two.
INSTANTIATE_TEST_SUITE_P(
    Decks, ConfigValidatorTest,
    testing::Values(
        ValidationCase{"NoPages", "pages: []\n", std::nullopt},
        ValidationCase{"DistinctIdsAcrossKinds", R"(pages:
  - id: g
    buttons:
      - group: {id: g, buttons: [{id: x}]}
      - {id: g}
  - id: x
    buttons: [{id: y}]
)",
                       std::nullopt},
        ValidationCase{"DuplicatePageBeforeItsEntries", R"(pages:
  - {id: main, buttons: [{id: a}]}
  - {id: main, buttons: [{id: a}]}
)",
                       E::duplicatePageId("main")},
        ValidationCase{"EmptyPageIdWithLabel", "pages: [{id: '', label: Home, buttons: []}]\n", E::emptyPageId("Home")},
        ValidationCase{"EmptyPageIdWithoutLabel", "pages: [{id: '', buttons: []}]\n", E::emptyPageId(std::nullopt)},
        ValidationCase{"SecondEmptyPageIdIsEmptyNotDuplicate",
                       "pages: [{id: '', label: A, buttons: []}, {id: '', label: B, buttons: []}]\n",
                       E::emptyPageId("A")},
        ValidationCase{"SpacesAreNoEmptyId", "pages: [{id: ' ', buttons: [{id: ' '}]}]\n", std::nullopt},
        ValidationCase{"DuplicateButtonAcrossPagesAndGroups", R"(pages:
  - {id: one, buttons: [{id: a}]}
  - id: two
    buttons:
      - group: {id: g, buttons: [{id: a}]}
)",
                       E::duplicateButtonId("a")},
        ValidationCase{"DuplicateGroupOnAnotherPage", R"(pages:
  - id: one
    buttons: [{group: {id: g, buttons: []}}]
  - id: two
    buttons: [{group: {id: g, buttons: []}}]
)",
                       E::duplicateGroupId("g")},
        ValidationCase{"EmptyGroupBeforeItsEmptyMembers",
                       "pages: [{id: p, buttons: [{group: {id: '', buttons: [{id: ''}]}}]}]\n", E::emptyGroupId("p")},
        ValidationCase{"EmptyMemberId", "pages: [{id: p, buttons: [{group: {id: g, buttons: [{id: ''}]}}]}]\n",
                       E::emptyButtonId("p")},
        ValidationCase{"EmptyEntryId", "pages: [{id: p, buttons: [{id: ok}, {id: ''}]}]\n", E::emptyButtonId("p")},
        ValidationCase{"IdsCompareExactly", "pages: [{id: p, buttons: [{id: a}, {id: A}, {id: 'a '}]}]\n",
                       std::nullopt},
        ValidationCase{"NavMayOpenAHiddenPage", R"(pages: [{id: secret, visible: false, buttons: []}]
nav: {items: [{id: n, label: N, behavior: page, page: secret}]}
)",
                       std::nullopt},
        ValidationCase{"NavPageWithoutPage", R"(pages: [{id: p, buttons: []}]
nav: {items: [{id: n, label: N, behavior: page}]}
)",
                       E::navPageMissing("n")},
        ValidationCase{"NavPageWithEmptyPage", R"(pages: [{id: p, buttons: []}]
nav: {items: [{id: n, label: N, behavior: page, page: ''}]}
)",
                       E::navPageMissing("n")},
        ValidationCase{"NavPageNotFound", R"(pages: [{id: p, buttons: []}]
nav:
  items:
    - {id: ok, label: OK, behavior: page, page: p}
    - {id: n, label: N, behavior: page, page: nowhere}
)",
                       E::navPageNotFound("n", "nowhere")},
        ValidationCase{"OtherBehavioursAndMenusAreNotChecked", R"(pages: [{id: p, buttons: []}]
nav:
  items:
    - {id: s, label: S, behavior: sheet, page: nowhere}
    - {id: b, label: B, behavior: button, page: nowhere}
    - id: m
      label: M
      behavior: menu
      page: nowhere
      menu: [{id: mi, label: MI, behavior: page}]
)",
                       std::nullopt},
        ValidationCase{"PagesAreCheckedBeforeNav", R"(pages: [{id: p, buttons: []}, {id: p, buttons: []}]
nav: {items: [{id: n, label: N, behavior: page, page: nowhere}]}
)",
                       E::duplicatePageId("p")}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

TEST(ConfigValidationErrorTest, CasesCompareByCaseAndPayload) {
    EXPECT_EQ(E::emptyPageId(std::nullopt), E::emptyPageId(std::nullopt));
    // A page without a label and a page whose label is the empty string are different faults.
    EXPECT_NE(E::emptyPageId(std::nullopt), E::emptyPageId(""));
    EXPECT_NE(E::duplicatePageId("a"), E::duplicateButtonId("a"));
    EXPECT_NE(E::navPageNotFound("n", "a"), E::navPageNotFound("n", "b"));
    // Asking for a case that is not held gives a false result, so this must be asserted before the
    // dereference below.
    ASSERT_TRUE(E::navPageNotFound("n", "a").as<E::NavPageNotFound>());
    EXPECT_EQ(E::navPageNotFound("n", "a").as<E::NavPageNotFound>()->pageId, "a");
    EXPECT_FALSE(E::navPageMissing("n").as<E::NavPageNotFound>());
}

}  // namespace
}  // namespace corvane
