/*
 * Checks edits to the settings of chrome rows, from a batch of operations to the final YAML. A row
 * update is first checked against the deck, which gives either the row's kind or a refusal worded
 * for the user. Updates that pass become settings edits, and applying states what such fields do
 * to the decoded deck. The last test runs the whole path, with the provisioner placed before the
 * settings expander, and compares the full text.
 */
#include "EditorTestSupport.h"

#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;
using Fields = ChromeRowSettingsEdit::Fields;

// The gaps in this deck drive the tests: there is no vscode block, tabs has safari but no chrome,
// and spaces is empty. The comment behind position shows whether an edit leaves the rest of a
// block alone.
const std::string settingsDeckText =
    "version: 1\n"
    "grid:\n"
    "  columns: 4\n"
    "dock:\n"
    "  position: bottom # where the apps sit\n"
    "tabs:\n"
    "  safari:\n"
    "    title: true\n"
    "spaces: {}\n"
    "pages:\n"
    "  - id: home\n"
    "    buttons: []\n";

EditOperation rowUpdate(std::string row, Fields fields) {
    return EditOperation::update({EditItemKind::chromeRow, std::move(row)}, std::move(fields));
}

TEST(ChromeRowSettingsEditTest, RefusalsNameTheRowTheSettingAndWhatToDo) {
    const Config deck = decodedDeck(settingsDeckText);
    struct Case {
        const char* row;
        Fields fields;
        EditRejection::Code code;
        std::string message;
    };
    // Row names match exactly, so "Dock" is refused like "buttons", with the general message. The
    // vscode row is known but has no block, so the message can name it. The dock block does
    // contain position, yet it is not a setting that can be edited here. Label keys are taken in
    // text order, "02", "1", "x", so "02" is the one named although "x" is written first and is
    // wrong too.
    const std::vector<Case> cases = {
        {"buttons",
         {{"showLabels", EditFieldValue::boolean(true)}},
         EditRejection::Code::targetMissing,
         "That row is no longer in the deck. Nothing was changed. Refresh the page and try again."},
        {"Dock",
         {{"showLabels", EditFieldValue::boolean(true)}},
         EditRejection::Code::targetMissing,
         "That row is no longer in the deck. Nothing was changed. Refresh the page and try again."},
        {"vscode",
         {{"showFullPaths", EditFieldValue::boolean(true)}},
         EditRejection::Code::targetMissing,
         "The VS Code row is no longer in the deck. Nothing was changed. Refresh the page and try again."},
        {"dock",
         {{"position", EditFieldValue::text("top")}},
         EditRejection::Code::unknownField,
         "The Dock row has no setting called \u201Cposition\u201D. Nothing was changed. Update Corvane on your "
         "iPhone and your computer, then try again."},
        {"dock",
         {{"showLabels", EditFieldValue::text("yes")}},
         EditRejection::Code::invalidValue,
         "That value doesn't work for the Dock row's \u201CLabels\u201D. Nothing was changed. Check the value and "
         "try again."},
        {"tabs",
         {{"chrome.title", EditFieldValue::boolean(true)}},
         EditRejection::Code::invalidValue,
         "The Tabs row doesn't show chrome, so \u201CChrome Title\u201D can't be set. Nothing was changed. Adding "
         "chrome to Tabs isn't available in the app yet."},
        // Checked in ascending key order: "chrome.title" before "safari.title".
        {"tabs",
         {{"safari.title", EditFieldValue::integer(1)}, {"chrome.title", EditFieldValue::boolean(true)}},
         EditRejection::Code::invalidValue,
         "The Tabs row doesn't show chrome, so \u201CChrome Title\u201D can't be set. Nothing was changed. Adding "
         "chrome to Tabs isn't available in the app yet."},
        {"spaces",
         {{"labels", EditFieldValue::map({{"x", "Mail"}, {"02", "Code"}, {"1", "Web"}})}},
         EditRejection::Code::invalidValue,
         "Spaces labels are named by desktop number, so \u201C02\u201D can't be used. Nothing was changed. Use 1, 2, "
         "3, and so on."},
    };
    for (const Case& c : cases) {
        auto kind = ChromeRowSettingsEdit::checked(c.fields, c.row, deck);
        ASSERT_FALSE(kind.has_value()) << c.row << ": " << c.message;
        EXPECT_EQ(kind.error(), (EditRejection{c.code, c.message, std::nullopt}));
    }
}

TEST(ChromeRowSettingsEditTest, AcceptedFieldsGiveTheRowKind) {
    const Config deck = decodedDeck(settingsDeckText);
    const std::vector<std::pair<const char*, Fields>> cases = {
        {"dock", {{"showLabels", EditFieldValue::boolean(false)}}},
        // A removal needs no container.
        {"tabs", {{"chrome.title", EditFieldValue::remove()}, {"safari.fullTitles", EditFieldValue::boolean(true)}}},
        {"spaces", {{"labels", EditFieldValue::map({{"1", "Mail"}, {"2", "Code"}, {"10", "Music"}})}}},
    };
    for (const auto& [row, fields] : cases) {
        auto kind = ChromeRowSettingsEdit::checked(fields, row, deck);
        ASSERT_TRUE(kind.has_value()) << row << ": " << kind.error().message;
        EXPECT_EQ(codec::rawText(*kind), row);
    }
}

TEST(ChromeRowSettingsEditTest, DesktopNumbersMustBeCanonical) {
    // The largest accepted number is the highest signed 64-bit integer, and one more is refused.
    // Refusing signs, spaces and leading zeros leaves one spelling per desktop, so "1" and "01"
    // can't both label the same one.
    for (const char* text : {"1", "12", "9223372036854775807"}) {
        EXPECT_TRUE(ChromeRowSettingsEdit::isDesktopNumber(text)) << text;
    }
    for (const char* text : {"", "0", "-1", "+1", "01", "1.0", " 1", "1 ", "x", "9223372036854775808"}) {
        EXPECT_FALSE(ChromeRowSettingsEdit::isDesktopNumber(text)) << text;
    }
}

TEST(ChromeRowSettingsEditTest, EffectsSetNestedSettingsAndNeverCreateBlocks) {
    const Config deck = decodedDeck(settingsDeckText);

    // A field that can't be used is skipped without an error. The call also sets chrome.title, but
    // tabs has no chrome, so expected changes only under safari.
    Config expected = deck;
    expected.tabs->safari->title = std::nullopt;
    expected.tabs->safari->fullTitles = true;
    EXPECT_EQ(ChromeRowSettingsEdit::applying({{"safari.title", EditFieldValue::remove()},
                                               {"safari.fullTitles", EditFieldValue::boolean(true)},
                                               {"chrome.title", EditFieldValue::boolean(true)}},
                                              SectionType::tabs, deck),
              expected);

    // With no vscode block, the deck comes back as it was. The same happens below, when labels is
    // given a boolean in place of a map.
    EXPECT_EQ(
        ChromeRowSettingsEdit::applying({{"showFullPaths", EditFieldValue::boolean(true)}}, SectionType::vscode, deck),
        deck);
    EXPECT_EQ(ChromeRowSettingsEdit::applying({{"labels", EditFieldValue::boolean(true)}}, SectionType::spaces, deck),
              deck);
}

TEST(ChromeRowSettingsEditTest, EveryRowUpdateOfTheBatchBecomesOneEditInOrder) {
    const Config deck = decodedDeck(settingsDeckText);
    const ChromeRowSettingsEdit expander;
    const EditOperation spaces = rowUpdate("spaces", {{"labels", EditFieldValue::map({{"1", "Mail"}})}});
    const EditOperation dock = rowUpdate("dock", {{"showLabels", EditFieldValue::boolean(false)}});
    // The local variable hides the helper function of the same name, even in its own initializer,
    // so the call needs the editor_test qualifier.
    const EditOperation page = EditOperation::update(editor_test::page("home"), {{"label", EditFieldValue::text("H")}});

    auto edits = expander.expansions({spaces, page, dock}, deck);
    ASSERT_TRUE(edits.has_value());
    // The page update is left out and the two row updates keep their batch order, spaces before
    // dock, even though dock comes first in the deck.
    ASSERT_EQ(edits->size(), 2u);
    EXPECT_EQ((*edits)[0].chromeRowSettings()->kind, SectionType::spaces);
    EXPECT_EQ((*edits)[1].chromeRowSettings()->kind, SectionType::dock);
    EXPECT_EQ((*edits)[1].chromeRowSettings()->fields, std::get<EditOperation::Update>(dock.value).fields);

    // One refused update refuses the whole batch.
    auto refused = expander.expansions({spaces, rowUpdate("vscode", {})}, deck);
    // The vscode update has no fields at all and is still refused, since the row's block is
    // missing. The valid spaces update before it yields no partial result.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, EditRejection::Code::targetMissing);
}

TEST(ChromeRowSettingsEditTest, TheEditedTextMeansTheStatedEffects) {
    const ChromeRowProvisioner provisioner;
    const ChromeRowSettingsEdit settings;
    const std::string result = expandedAndVerified(
        settingsDeckText,
        {rowUpdate("dock", {{"showLabels", EditFieldValue::boolean(false)}}),
         rowUpdate("tabs",
                   {{"safari.title", EditFieldValue::remove()}, {"safari.fullTitles", EditFieldValue::boolean(true)}}),
         rowUpdate("spaces", {{"labels", EditFieldValue::map({{"2", "Code"}, {"1", "Mail"}})}})},
        {&provisioner, &settings});
    // The dock gains a line below position, whose trailing comment stays. In safari the title line
    // goes and fullTitles comes in, and the empty braces of spaces turn into an indented block.
    // Label keys are sorted and quoted, because a plain 1 would read as a number. No block is
    // added, as no page lists a missing row.
    EXPECT_EQ(result,
              "version: 1\n"
              "grid:\n"
              "  columns: 4\n"
              "dock:\n"
              "  position: bottom # where the apps sit\n"
              "  showLabels: false\n"
              "tabs:\n"
              "  safari:\n"
              "    fullTitles: true\n"
              "spaces:\n"
              "  labels:\n"
              "    '1': Mail\n"
              "    '2': Code\n"
              "pages:\n"
              "  - id: home\n"
              "    buttons: []\n");
}

}  // namespace
}  // namespace corvane
