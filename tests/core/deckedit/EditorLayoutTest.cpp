// The layouts where an edit could write another deck than intended: a deck without a final line
// break, comments indented deeper than their key, anchors, aliases and merge keys, text blocks
// with a tag or an anchor, an empty label, a comment at the end of a value's line, lines of
// spaces deeper than their key, blank and comment lines indented with a tab, lines that YAML
// reads as two (the second a document marker among them), a document marker followed by a tab,
// a key written after a '?' on the line above it, comments glued to an empty list's brackets. Each case runs on its
// deck with LF and CR LF line ends, with and without a final line break, and either writes exactly the expected text
// (which decodes to the deck the edits intend) or is refused with a sentence that names the line.

#include "EditorTestSupport.h"

#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;
using testing::EndsWith;
using testing::HasSubstr;

struct LayoutCase {
    std::string name;
    // Under tests/fixtures/deckedit/layouts/.
    std::string deck;
    std::vector<EditOperation> operations;
    // Under layouts/expected/: the text written for the deck as stored. For the deck without its
    // final line break: `unterminated` where named (the break then stays), else the same text
    // without its final line break.
    std::string expected = {};
    std::string unterminated = {};
    // Or the editor's refusal.
    std::string refusal = {};
};

void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

EditOperation update(EditTarget target, std::string key, EditFieldValue value) {
    return EditOperation::update(std::move(target), {{std::move(key), std::move(value)}});
}

EditOperation setPrompt(std::string id, std::string prompt) {
    return update(button(std::move(id)), "prompt", EditFieldValue::text(std::move(prompt)));
}

const std::vector<LayoutCase> layoutCases = {
    // A deck that ends without a line break.
    {.name = "TextBlockSetOnTheLastButton",
     .deck = "end_block.yaml",
     .operations = {setPrompt("last", "p\nq\n")},
     .expected = "end_block.set_prompt.yaml",
     .unterminated = "end_block.set_prompt.yaml"},
    {.name = "ButtonWithATextBlockInsertedAtTheEnd",
     .deck = "end_block.yaml",
     .operations = {EditOperation::insert(ButtonConfig{.id = "new", .label = "New", .prompt = "p\nq\n"},
                                          onPage("home", 2))},
     .expected = "end_block.insert_last.yaml",
     .unterminated = "end_block.insert_last.unterminated.yaml"},
    {.name = "LastButtonMovedFirst",
     .deck = "end_block.yaml",
     .operations = {EditOperation::move(button("last"), onPage("home", 0))},
     .expected = "end_block.move_last.yaml",
     .unterminated = "end_block.move_last.unterminated.yaml"},
    {.name = "LastButtonDeleted",
     .deck = "end_block.yaml",
     .operations = {EditOperation::delete_(button("last"))},
     .expected = "end_block.delete_last.yaml",
     .unterminated = "end_block.delete_last.yaml"},

    // Comments indented deeper than the key above them belong to that key.
    {.name = "TextBlockAddedBelowTheCommentsOfTheKeyBefore",
     .deck = "deep_comment.yaml",
     .operations = {setPrompt("b", "line1\nline2")},
     .expected = "deep_comment.add_prompt.yaml"},
    {.name = "MultiLineLabelAboveItsCommentIsQuoted",
     .deck = "deep_comment.yaml",
     .operations = {update(button("b"), "label", EditFieldValue::text("line1\nline2"))},
     .expected = "deep_comment.set_label.yaml"},
    {.name = "RemovedLabelTakesItsComment",
     .deck = "deep_comment.yaml",
     .operations = {update(button("a"), "label", EditFieldValue::remove())},
     .expected = "deep_comment.remove_label.yaml"},

    // Merge keys.
    {.name = "UpdateOfTheMergedButton",
     .deck = "merge_keys.yaml",
     .operations = {update(button("b1"), "keystroke", EditFieldValue::text("cmd+x"))},
     .refusal = "The button 'b1' (line 8) is shared with line 13 through an anchor; change it in buttons.yaml on "
                "your computer."},
    {.name = "DeleteOfTheMergedButton",
     .deck = "merge_keys.yaml",
     .operations = {EditOperation::delete_(button("b1"))},
     .refusal = "The button 'b1' (line 8) holds an anchor that line 13 refers to; change it in buttons.yaml on "
                "your computer."},
    {.name = "MoveOfTheMergedButton",
     .deck = "merge_keys.yaml",
     .operations = {EditOperation::move(button("b1"), onPage("home", 2))},
     .refusal = "The button 'b1' (line 8) holds an anchor that line 13 refers to; change it in buttons.yaml on "
                "your computer."},
    {.name = "RemovalOfAMergedKey",
     .deck = "merge_keys.yaml",
     .operations = {update(button("a2"), "keystroke", EditFieldValue::remove())},
     .refusal = "The button 'a2' (line 13) takes keys from another item through '<<'; change it in buttons.yaml "
                "on your computer."},
    {.name = "MoveOfTheMergingButtonAboveItsAnchor",
     .deck = "merge_keys.yaml",
     .operations = {EditOperation::move(button("a2"), onPage("home", 0))},
     .refusal = "The button 'a2' (line 13) refers to an anchor through the alias at line 13; move it in "
                "buttons.yaml on your computer."},
    {.name = "DeleteOfTheMergingButton",
     .deck = "merge_keys.yaml",
     .operations = {EditOperation::delete_(button("a2"))},
     .expected = "merge_keys.delete_merging.yaml"},

    // A scalar anchor.
    {.name = "UpdateOfTheAnchoredLabel",
     .deck = "scalar_anchor.yaml",
     .operations = {update(button("deploy"), "label", EditFieldValue::text("Ship"))},
     .refusal = "The 'label' value at line 9 is shared with line 12 through an anchor; change it in buttons.yaml "
                "on your computer."},
    {.name = "UpdateBesideTheAnchoredLabel",
     .deck = "scalar_anchor.yaml",
     .operations = {update(button("deploy"), "icon", EditFieldValue::text("bolt"))},
     .expected = "scalar_anchor.set_icon.yaml"},
    {.name = "UpdateOfTheAliasedLabel",
     .deck = "scalar_anchor.yaml",
     .operations = {update(button("again"), "label", EditFieldValue::text("Again"))},
     .expected = "scalar_anchor.set_alias.yaml"},

    // An anchor whose name a later one takes again: put after it, it would be the one read.
    {.name = "MoveOfAnAnchorWhoseNameIsTakenAgain",
     .deck = "renamed_anchor.yaml",
     .operations = {EditOperation::move(button("first"), onPage("home", 2))},
     .refusal = "The button 'first' (line 7) holds an anchor that line 12 refers to; change it in buttons.yaml on "
                "your computer."},

    // An aliased section order.
    {.name = "RowProvisionedIntoAnAliasedSectionOrder",
     .deck = "aliased_section_order.yaml",
     .operations = {update(page("work"), "chrome", EditFieldValue::strings({"dock", "tabs"}))},
     .refusal = "The 'sectionOrder' list at line 14 is an alias of the list at line 7; write its entries out in "
                "buttons.yaml on your computer."},

    // An empty label.
    {.name = "PageWithAnEmptyLabel",
     .deck = "line_comment.yaml",
     .operations = {EditOperation::insert(ConfigPage{.id = "blank", .label = ""}, amongPages(1))},
     .expected = "line_comment.insert_page.yaml"},
    {.name = "SectionWithAnEmptyLabel",
     .deck = "line_comment.yaml",
     .operations = {EditOperation::insert(ButtonGroup{.id = "blank", .label = ""}, onPage("home", 1))},
     .expected = "line_comment.insert_section.yaml"},

    // A comment at the end of a value's line.
    {.name = "OneLineValueKeepsItsComment",
     .deck = "line_comment.yaml",
     .operations = {update(button("watch"), "label", EditFieldValue::text("B"))},
     .expected = "line_comment.set_label.yaml"},
    {.name = "MultiLineValueDropsTheComment",
     .deck = "line_comment.yaml",
     .operations = {update(button("watch"), "label", EditFieldValue::text("B\nC"))},
     .expected = "line_comment.set_label_lines.yaml"},

    // Text blocks with a tag or an anchor.
    {.name = "ButtonWithATaggedTextBlock",
     .deck = "block_properties.yaml",
     .operations = {update(button("tagged"), "label", EditFieldValue::text("Renamed"))},
     .expected = "block_properties.set_label.yaml"},
    {.name = "TextBlockOfAnAnchor",
     .deck = "block_properties.yaml",
     .operations = {setPrompt("anchored", "other text")},
     .refusal = "The 'prompt' value at line 14 is shared with line 18 through an anchor; change it in buttons.yaml "
                "on your computer."},
    // Lines of spaces indented deeper than their key, the only line of a text block or after a
    // one-line value: they go where what stands above them goes.
    {.name = "SpacesOnlyTextBlockMovedAboveTheButtonBefore",
     .deck = "blank_block.yaml",
     .operations = {EditOperation::move(button("blank"), onPage("home", 0))},
     .expected = "blank_block.move_before_page.yaml"},
    {.name = "SpacesOnlyTextBlockAtTheEndMovedAboveTheButtonBefore",
     .deck = "blank_block.yaml",
     .operations = {EditOperation::move(button("empty"), onPage("more", 0))},
     .expected = "blank_block.move_last.yaml",
     .unterminated = "blank_block.move_last.yaml"},
    {.name = "SpacesOnlyTextBlockDeleted",
     .deck = "blank_block.yaml",
     .operations = {EditOperation::delete_(button("blank"))},
     .expected = "blank_block.delete.yaml"},
    {.name = "TextBlockMovedBelowALineOfSpacesAfterAValue",
     .deck = "blank_block.yaml",
     .operations = {EditOperation::move(button("first"), onPage("more", 1))},
     .expected = "blank_block.move_between.yaml"},
    // The deck ends in a line of spaces that the moved text block's last line ends with: that
    // line keeps its line break, which the block's value ends with.
    {.name = "TextBlockEndingInALineOfSpacesMovedToTheEnd",
     .deck = "spaces_end.yaml",
     .operations = {EditOperation::move(button("first"), onPage("home", 1))},
     .expected = "spaces_end.move_last.yaml",
     .unterminated = "spaces_end.move_last.yaml"},
    // A blank or comment line indented with a tab ends the plain value above it, and goes where
    // that value goes: after a list's "[]" it would not parse.
    {.name = "OnlyButtonBeforeALineOfSpacesAndATabDeleted",
     .deck = "tab_end.yaml",
     .operations = {EditOperation::delete_(button("only"))},
     .expected = "tab_end.delete_only.yaml"},
    {.name = "OnlyButtonBeforeACommentAfterATabDeleted",
     .deck = "tab_end.yaml",
     .operations = {EditOperation::delete_(button("note"))},
     .expected = "tab_end.delete_note.yaml"},
    {.name = "OnlyButtonBeforeALineOfSpacesAndATabMovedToAnotherPage",
     .deck = "tab_end.yaml",
     .operations = {EditOperation::move(button("only"), onPage("work", 0))},
     .expected = "tab_end.move_only.yaml"},
    // A line that YAML reads as two: a lone carriage return starts the spaces a text block
    // holds. It stays with the block.
    {.name = "TextBlockOfALineWithALoneCarriageReturnMovedUp",
     .deck = "lone_break.yaml",
     .operations = {EditOperation::move(button("blank"), onPage("home", 0))},
     .expected = "lone_break.move_up.yaml"},
    // Or a document end marker: the editor's lines do not show where YAML ends the deck.
    {.name = "ButtonBeforeADocumentEndAfterALoneCarriageReturnMoved",
     .deck = "lone_break_end.yaml",
     .operations = {EditOperation::move(button("last"), onPage("home", 0))},
     .refusal = "A document marker ('---' or '...') at line 14 follows a line break that is not a line feed (a lone "
                "carriage return, U+0085, U+2028 or U+2029); end the line there with a line feed to edit it."},

    // A document end marker followed by a tab ends the deck as one followed by a space does.
    {.name = "ButtonBeforeADocumentEndWithATabMovedUp",
     .deck = "tab_marker.yaml",
     .operations = {EditOperation::move(button("last"), onPage("home", 0))},
     .expected = "tab_marker.move_up.yaml"},

    // A key written after a '?' on the line above it: the key's lines start at the '?', which
    // the editor's lines of the key (from its name on) leave out, so a button put in after the
    // last one would come between the two.
    {.name = "ButtonInsertedBeforeAnExplicitKeyOfItsPage",
     .deck = "explicit_key.yaml",
     .operations = {EditOperation::insert(ButtonConfig{.id = "new", .label = "New"}, onPage("home", 2))},
     .refusal = "A key of the page 'home' at line 12 is written as an explicit key (after the '?' at line 11); "
                "write it as 'key: value' to edit it."},
    {.name = "ButtonBeforeAnExplicitKeyRelabelled",
     .deck = "explicit_key.yaml",
     .operations = {update(button("last"), "label", EditFieldValue::text("Final"))},
     .refusal = "A key of the page 'home' at line 12 is written as an explicit key (after the '?' at line 11); "
                "write it as 'key: value' to edit it."},

    // A comment right after the brackets of an empty list or mapping, without a space.
    {.name = "ButtonInsertedIntoAnEmptyListWithAGluedComment",
     .deck = "glued_comment.yaml",
     .operations = {EditOperation::insert(ButtonConfig{.id = "new", .label = "New"}, onPage("home", 0))},
     .expected = "glued_comment.insert_page_button.yaml"},
    {.name = "ButtonInsertedIntoAnEmptySectionWithAGluedComment",
     .deck = "glued_comment.yaml",
     .operations = {EditOperation::insert(ButtonConfig{.id = "new", .label = "New"}, inSection("work", "tools", 0))},
     .expected = "glued_comment.insert_section_button.yaml"},
    {.name = "SettingWrittenIntoAnEmptyMappingWithAGluedComment",
     .deck = "glued_comment.yaml",
     .operations = {update({EditItemKind::chromeRow, "dock"}, "showLabels", EditFieldValue::boolean(true))},
     .expected = "glued_comment.set_dock_setting.yaml"},
};

class EditorLayout : public testing::TestWithParam<std::tuple<LayoutCase, std::string, bool>> {};

TEST_P(EditorLayout, WritesTheIntendedDeckOrRefusesNamingTheLine) {
    const auto& [layout, lineEnding, endsWithLineBreak] = GetParam();
    std::string deck = withLineEnding(layoutFixture(layout.deck), lineEnding);
    if (!endsWithLineBreak) deck = withoutFinalLineBreak(std::move(deck));
    const ChromeRowProvisioner provisioner;
    const ChromeRowSettingsEdit settings;

    if (!layout.refusal.empty()) {
        const auto refused =
            failure(deck, expandedEdits(decodedDeck(deck), layout.operations, {&provisioner, &settings}));
        ASSERT_NE(refused.editError(), nullptr) << refused.describe();
        EXPECT_EQ(*refused.editError(), ConfigYAMLEditError::unsupportedLayout(layout.refusal));
        EXPECT_THAT(refused.asRejection().message, HasSubstr(" Nothing was changed. "));
        EXPECT_THAT(refused.asRejection().message, EndsWith(layout.refusal));
        return;
    }
    const bool ownUnterminated = !endsWithLineBreak && !layout.unterminated.empty();
    std::string expected = withLineEnding(
        layoutFixture("expected/" + (ownUnterminated ? layout.unterminated : layout.expected)), lineEnding);
    if (!endsWithLineBreak && !ownUnterminated) expected = withoutFinalLineBreak(std::move(expected));
    EXPECT_EQ(expandedAndVerified(deck, layout.operations, {&provisioner, &settings}), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EditorLayout,
                         testing::Combine(testing::ValuesIn(layoutCases), testing::Values("\n", "\r\n"),
                                          testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) == "\n" ? "_LF" : "_CRLF") +
                                    (std::get<2>(info.param) ? "" : "_NoFinalLineBreak");
                         });

}  // namespace
}  // namespace corvane
