/*
 * Checks text edits on a YAML deck: whole top-level blocks inserted, and single settings written
 * or removed inside a chrome row's block. Two small builders make the ConfigDocumentEdit values;
 * editedText returns the changed deck, which is compared byte for byte, while failure returns the
 * error of an edit that must be refused. The parameterized suite runs fixture decks with both line
 * endings, and the later tests use short inline decks for empty mappings, placement and refusals.
 * Both builders pass an effect that returns its Config unchanged, so the expectations rest on text
 * and error messages alone.
 */
#include "EditorTestSupport.h"

#include "core/codec/JSONText.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/ConfigYAMLIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;
using Fields = std::map<std::string, EditFieldValue>;

// A parse failure is recorded with EXPECT, because ASSERT works only in functions returning void.
// The default JSONValue then lets the caller carry on.
JSONValue json(std::string_view text) {
    auto value = parseJSON(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : JSONValue();
}

// afterLastOf lists keys the new block may follow; elseBefore is the key it goes above when none
// of those is present. With {"nav", "grid", "ai"} the block lands after grid, while {"ai"} alone,
// absent from the fixture deck, falls back to the place above dock.
ConfigDocumentEdit blockInsert(std::string key, std::string_view value, std::vector<std::string> afterLastOf,
                               std::string elseBefore) {
    return ConfigDocumentEdit::insertTopLevelBlock(TopLevelBlockInsert{
        .key = std::move(key),
        .value = json(value),
        .afterLastOf = std::move(afterLastOf),
        .elseBefore = std::move(elseBefore),
        .effect = [](Config deck) { return deck; },
    });
}

// Field keys are paths below the row's own key, with a dot between levels: "safari.fullTitles" for
// tabs means fullTitles inside the safari mapping.
ConfigDocumentEdit settings(SectionType kind, Fields fields) {
    return ConfigDocumentEdit::setChromeRowSettings(ChromeRowSettingsChange{
        .kind = kind,
        .fields = std::move(fields),
        .effect = [](Config deck) { return deck; },
    });
}

// ---- Fixture deck in, exact text out, with LF and with CR LF line ends

struct BlockFixtureCase {
    std::string name;
    std::vector<ConfigDocumentEdit> edits;
    // Name of the fixture file holding the expected text, not the text itself.
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const BlockFixtureCase& fixtureCase, std::ostream* out) { *out << fixtureCase.name; }

class TopLevelBlockFixture : public testing::TestWithParam<std::tuple<BlockFixtureCase, std::string>> {};

TEST_P(TopLevelBlockFixture, ChangesOnlyTheLinesConcerned) {
    const auto& [fixtureCase, lineEnding] = GetParam();
    // Deck and expectation get the same line ending, so an edit that wrote a bare LF into a CR LF
    // deck would fail the comparison.
    const std::string deck = withLineEnding(fixture("deck.yaml"), lineEnding);
    const std::string expected = withLineEnding(fixture(fixtureCase.expected), lineEnding);
    EXPECT_EQ(editedText(deck, fixtureCase.edits), expected);
}

const std::vector<BlockFixtureCase> blockFixtureCases = {
    // Right after grid's value: the blank line and comment above dock stay with dock.
    {"BlockAfterLastPresentKey",
     {blockInsert("vscode", R"({"showFullPaths": true})", {"nav", "grid", "ai"}, "pages")},
     "insert_block_after.yaml"},
    // Above the comment that belongs to dock.
    {"BlockBeforeKeyAndItsComments",
     {blockInsert("spaces", R"({"labels": {"1": "Mail"}})", {"ai"}, "dock")},
     "insert_block_before.yaml"},
    // A setting replaced under its comment, a nested one placed after its sibling.
    {"ChromeRowSettings",
     {settings(SectionType::dock, {{"showLabels", EditFieldValue::boolean(false)}}),
      settings(SectionType::tabs, {{"safari.fullTitles", EditFieldValue::boolean(true)}})},
     "chrome_row_settings.yaml"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, TopLevelBlockFixture,
                         testing::Combine(testing::ValuesIn(blockFixtureCases), testing::Values("\n", "\r\n")),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, hence a suffix in place of the raw line ending. Three
                             // cases times two endings give six tests, such as
                             // ChromeRowSettings_CRLF.
                             return std::get<0>(info.param).name + (std::get<1>(info.param) == "\n" ? "_LF" : "_CRLF");
                         });

TEST(TopLevelBlock, RefusesAKeyThatExistsOrCannotBePlaced) {
    const std::string deck = fixture("deck.yaml");
    // grid is in the deck, so a place could be found; the refusal comes from the dock key that
    // already exists.
    const auto existing = failure(deck, {blockInsert("dock", R"({"showLabels": true})", {"grid"}, "pages")});
    ASSERT_NE(existing.editError(), nullptr);
    EXPECT_EQ(*existing.editError(),
              ConfigYAMLEditError::unsupportedLayout("The deck already has a top-level 'dock' key (line 7)."));
    // The message names elseBefore first and then afterLastOf in the order given, so titleBar
    // precedes nav and ui.
    const auto unplaced = failure(deck, {blockInsert("ai", "{}", {"nav", "ui"}, "titleBar")});
    ASSERT_NE(unplaced.editError(), nullptr);
    EXPECT_EQ(*unplaced.editError(),
              ConfigYAMLEditError::unparseable(
                  "The deck has none of the top-level keys (titleBar, nav, ui) that place 'ai'."));
}

// ---- Settings inside a chrome row's block

TEST(ChromeRowSettings, OpensAndClosesAnEmptyMappingOnItsKeyLine) {
    // The first setting replaces {} with an indented line, and removing the last one brings {}
    // back. The trailing comment stays on the key line both times, so the round trip restores the
    // deck exactly.
    const std::string deck = "dock: {} # mine\npages: []\n";
    const ConfigDocumentEdit show = settings(SectionType::dock, {{"showLabels", EditFieldValue::boolean(true)}});
    const ConfigDocumentEdit remove = settings(SectionType::dock, {{"showLabels", EditFieldValue::remove()}});
    const std::string opened = editedText(deck, {show});
    EXPECT_EQ(opened, "dock: # mine\n  showLabels: true\npages: []\n");
    EXPECT_EQ(editedText(opened, {remove}), deck);

    // At the unterminated end of a CR LF deck.
    const std::string crlf = "pages: []\r\ndock: {}";
    // The new line break follows the deck's CR LF, and the last line stays unterminated as it was.
    EXPECT_EQ(editedText(crlf, {show}), "pages: []\r\ndock:\r\n  showLabels: true");
    EXPECT_EQ(editedText(editedText(crlf, {show}), {remove}), crlf);
}

TEST(ChromeRowSettings, LeavesTheTextWhenThereIsNothingToRemove) {
    const std::string deck = "dock: {}\ntabs:\n  safari:\n    title: true\npages: []\n";
    // Four ways to be absent: an empty mapping, a mapping holding only a sibling, a missing nested
    // mapping and a missing row. Removal leaves the text alone in each, whereas adding to a
    // missing mapping is refused further down.
    for (const auto& edit : {settings(SectionType::dock, {{"showLabels", EditFieldValue::remove()}}),
                             settings(SectionType::tabs, {{"safari.fullTitles", EditFieldValue::remove()}}),
                             settings(SectionType::tabs, {{"chrome.title", EditFieldValue::remove()}}),
                             settings(SectionType::vscode, {{"showFullPaths", EditFieldValue::remove()}})}) {
        EXPECT_EQ(editedText(deck, {edit}), deck);
    }
}

TEST(ChromeRowSettings, PlacesANewSettingAfterItsNearestPresentPredecessor) {
    const std::string deck = "tabs:\n  safari:\n    fullTitles: true\n    # extra\n    other: 1\npages: []\n";
    // "title" comes first in the table: no predecessor, so after the mapping's last key.
    EXPECT_EQ(editedText(deck, {settings(SectionType::tabs, {{"safari.title", EditFieldValue::boolean(true)}})}),
              "tabs:\n  safari:\n    fullTitles: true\n    # extra\n    other: 1\n    title: true\npages: []\n");
}

TEST(ChromeRowSettings, WritesSeveralSettingsInKeyOrderEachOnTheTextBefore) {
    const std::string deck = "tabs:\n  chrome:\n    title: false\n  safari:\n    title: false\npages: []\n";
    EXPECT_EQ(editedText(deck, {settings(SectionType::tabs, {{"safari.title", EditFieldValue::boolean(true)},
                                                             {"chrome.fullTitles", EditFieldValue::boolean(true)}})}),
              "tabs:\n  chrome:\n    title: false\n    fullTitles: true\n  safari:\n    title: true\npages: []\n");
}

TEST(ChromeRowSettings, RefusesMappingsItCannotEdit) {
    const auto refusal = [](const std::string& deck, const ConfigDocumentEdit& edit) {
        const auto result = failure(deck, {edit});
        return result.editError() ? *result.editError() : ConfigYAMLEditError::unparseable("not a text error");
    };
    EXPECT_EQ(refusal("tabs:\n  safari:\n    title: true\npages: []\n",
                      settings(SectionType::tabs, {{"chrome.title", EditFieldValue::boolean(true)}})),
              ConfigYAMLEditError::unsupportedLayout("The deck has no 'tabs.chrome' settings to add 'title' to."));
    EXPECT_EQ(refusal("pages: []\n", settings(SectionType::dock, {{"showLabels", EditFieldValue::boolean(true)}})),
              ConfigYAMLEditError::unsupportedLayout("The deck has no 'dock' settings to add 'showLabels' to."));
    // fullTitles is absent here, yet its removal is still refused: a flow mapping with content is
    // rejected before the edit can count as nothing to do. An empty {} is the flow form that is
    // accepted.
    EXPECT_EQ(refusal("tabs:\n  safari: {title: true}\npages: []\n",
                      settings(SectionType::tabs, {{"safari.fullTitles", EditFieldValue::remove()}})),
              ConfigYAMLEditError::unsupportedLayout(
                  "The 'tabs.safari' settings (line 2) are written in flow style; write them one key per line to "
                  "edit them."));
    EXPECT_EQ(refusal("\"dock\": {}\npages: []\n",
                      settings(SectionType::dock, {{"showLabels", EditFieldValue::boolean(true)}})),
              ConfigYAMLEditError::unsupportedLayout("The dock key at line 1 is not written as plain 'dock:'."));

    // A layout the index recorded as unsupported is refused with the index's own sentence.
    const std::string odd = "spaces:\n  a: &k b\n  *k : 2\npages: []\n";
    const auto index = ConfigYAMLIndex::build(odd);
    ASSERT_TRUE(index.has_value());
    const auto* unsupported = std::get_if<ConfigYAMLIndex::Mapping::Unsupported>(&index->mapping({"spaces"})->layout);
    ASSERT_NE(unsupported, nullptr);
    // The expected sentence is read from the index, so rewording it there does not break this
    // check, but replacing it with another message in the editor does.
    EXPECT_EQ(refusal(odd, settings(SectionType::spaces, {{"labels", EditFieldValue::remove()}})),
              ConfigYAMLEditError::unsupportedLayout(unsupported->message));
}

}  // namespace
}  // namespace corvane
