/*
 * Applies lists of edits to small deck texts and compares the whole resulting text, or the error
 * that stopped the run. Decks go through editedText where the edits should succeed and through
 * failure where they should not, so an unwanted change elsewhere in the deck shows up as well as a
 * missing one. Edits run in order, and a later one may rely on an item that an earlier one
 * created.
 */
#include "EditorTestSupport.h"

#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;

TEST(ConfigYAMLEditor, GivesBackTheTextWithoutReadingItWhenThereAreNoEdits) {
    // The text does not parse and the root passed below belongs to another document. With an empty
    // edit list neither stops the call, and the text comes back byte for byte.
    const std::string notADeck = "pages: [unclosed\n";
    auto other = yaml::parse("a: 1\n");
    ASSERT_TRUE(other.has_value());
    const auto result = ConfigYAMLEditor().applying({}, notADeck, (*other)->root());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, notADeck);
}

TEST(ConfigYAMLEditor, AppliesEachEditToTheTextTheOnesBeforeItLeft) {
    const std::string deck = "pages:\r\n  - id: p\r\n    buttons: []\r\n  - id: q\r\n    buttons: []\r\n";
    const std::vector<ConfigDocumentEdit> edits = {
        ConfigDocumentEdit::client(EditOperation::insert(ButtonConfig{.id = "b"}, onPage("p", 0))),
        ConfigDocumentEdit::client(EditOperation::update(button("b"), {{"label", EditFieldValue::text("B")}})),
        // Changes nothing, so the next edit reuses the index.
        ConfigDocumentEdit::client(EditOperation::update(button("b"), {})),
        ConfigDocumentEdit::client(EditOperation::move(button("b"), onPage("q", 0))),
        ConfigDocumentEdit::setPageChrome("q", PageChrome(false)),
    };
    // The move takes the last button out of p, whose list is written as [] again, while the [] of
    // q becomes a block list. The chrome key lands above buttons, and the added lines take the
    // deck's CRLF endings.
    EXPECT_EQ(editedText(deck, edits),
              "pages:\r\n  - id: p\r\n    buttons: []\r\n  - id: q\r\n    chrome: false\r\n    buttons:\r\n"
              "      - id: b\r\n        label: B\r\n");
}

TEST(ConfigYAMLEditor, EndsTheRunAtTheFirstFailure) {
    const std::string deck = "pages:\n  - id: p\n    buttons: []\n";
    const auto result =
        failure(deck, {
                          ConfigDocumentEdit::client(EditOperation::insert(ButtonConfig{.id = "b"}, onPage("p", 0))),
                          ConfigDocumentEdit::client(EditOperation::delete_(button("gone"))),
                          ConfigDocumentEdit::client(EditOperation::delete_(button("b"))),
                      });
    // The third edit could succeed, since b exists after the first. The rejection names "gone", so
    // the second edit decided the result.
    EXPECT_EQ(result.asRejection(), EditRejection::targetMissing(EditItemKind::button, "gone"));
}

TEST(ConfigYAMLEditor, MarksTheTextBlockThatEndsADeckWithoutAFinalLineBreakWhenItNoLongerEndsIt) {
    // Without a final line break the prompt's value is just "end". Inserting b puts a break after
    // it, which a plain | would add to the value, so the header gains the strip mark; in ">2" the
    // mark goes before the digit.
    const std::string deck = "pages:\n  - id: p\n    buttons:\n      - id: a\n        prompt: ";
    const std::string added = "\n      - id: b";
    const EditOperation insert = EditOperation::insert(ButtonConfig{.id = "b"}, onPage("p", 1));
    // The header as written, and as it must read once a line break follows the text.
    const std::vector<std::pair<std::string, std::string>> headers = {{"|", "|-"},   {"|+", "|-"},
                                                                      {">2", ">-2"}, {"&p !!str |", "&p !!str |-"},
                                                                      {"|-", "|-"},  {"|  # note", "|-  # note"}};
    for (const auto& [header, marked] : headers) {
        EXPECT_EQ(editedText(deck + header + "\n          end", insert), deck + marked + "\n          end" + added)
            << header;
    }
    // Kept line breaks and a last line of spaces: no marker keeps the value once a break follows.
    const auto refused = failure(deck + "|+\n          end\n          ", insert);
    ASSERT_NE(refused.editError(), nullptr);
    EXPECT_EQ(*refused.editError(), ConfigYAMLEditError::unsupportedLayout(
                                        "The text block at line 5 ends buttons.yaml without a line "
                                        "break; end the file with a line break on your computer to edit the "
                                        "deck."));
}

TEST(ConfigYAMLEditor, RefusesADeckTheIndexCannotEdit) {
    const std::string deck = "pages:\n  - id: p\n    buttons: []\n  - id: p\n    buttons: []\n";
    // The edit names a page that occurs twice, so there is no single place to write the key.
    const auto result = failure(deck, {ConfigDocumentEdit::setPageChrome("p", PageChrome(true))});
    ASSERT_NE(result.editError(), nullptr);
    EXPECT_EQ(*result.editError(),
              ConfigYAMLEditError::unsupportedLayout("The page ID 'p' appears more than once (lines 2 and 4)."));
    EXPECT_EQ(result.describe(),
              "The deck uses a layout the editor cannot change: The page ID 'p' appears more than once (lines 2 and "
              "4).");
}

}  // namespace
}  // namespace corvane
