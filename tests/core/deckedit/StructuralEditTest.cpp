/*
 * Checks what one structural edit does to the YAML text of a deck, byte for byte, and which edits
 * are refused. Most tests are tables of cases: an operation goes through editedText, whose result
 * is compared with the whole expected text, or through failure, whose result carries the reason
 * for the refusal. Refusals come in two forms: an EditRejection for a target or destination that
 * does not fit the deck, and a ConfigYAMLEditError for a layout the editor will not touch, which
 * asRejection turns into the first form. Larger cases share the fixture deck.yaml; layout details
 * use short decks written in place.
 */
#include "EditorTestSupport.h"

#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/editing/EditRejection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;

// Fills several fields, so that an insert has to write an item of more than one line. Tests that
// need a one-line item use ButtonConfig with just an id instead.
ButtonConfig newButton(std::string id) {
    ButtonConfig button;
    button.id = std::move(id);
    button.label = "New";
    button.action = "keystroke";
    button.keystroke = "cmd+v";
    return button;
}

// Leaves the section without buttons, so inserting it also covers an item that brings an empty
// list.
ButtonGroup newSection(std::string id) {
    ButtonGroup group;
    group.id = std::move(id);
    group.label = "Group";
    return group;
}

// Has no buttons either; such a page is still written with "buttons: []", as the expected texts
// below show.
ConfigPage newPage(std::string id) {
    ConfigPage page;
    page.id = std::move(id);
    page.label = "New page";
    return page;
}

// ---- Fixture deck in, exact text out, with LF and with CR LF line ends

struct StructuralFixtureCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only characters
    // GoogleTest accepts there: letters, digits and underscores.
    std::string name;
    EditOperation operation;
    // Under tests/fixtures/deckedit/editor/.
    std::string expected;
};

// GoogleTest finds this through the namespace of the type, so it must stay in the same one.
// Without it a failing case would be printed as raw bytes instead of by name.
void PrintTo(const StructuralFixtureCase& fixtureCase, std::ostream* out) { *out << fixtureCase.name; }

// The parameter pairs a case with a line ending, so the 11 cases below run as 22 tests.
class StructuralEditFixture : public testing::TestWithParam<std::tuple<StructuralFixtureCase, std::string>> {};

TEST_P(StructuralEditFixture, ChangesOnlyTheLinesConcerned) {
    const auto& [fixtureCase, lineEnding] = GetParam();
    // Deck and expected text are converted alike, so one pair of fixture files serves both line
    // endings, and a line written with the wrong one shows up as a difference.
    const std::string deck = withLineEnding(fixture("deck.yaml"), lineEnding);
    const std::string expected = withLineEnding(fixture(fixtureCase.expected), lineEnding);
    EXPECT_EQ(editedText(deck, fixtureCase.operation), expected);
}

// Positions count from 0 and a section counts as one entry of its page. Page home has two entries,
// so position 2 appends to it, while 0 puts an item first. Page spare has an empty list, so
// putting a button there also has to open that list. A button is deleted or moved by its id alone,
// also when it sits in a section, as build does.
const std::vector<StructuralFixtureCase> structuralFixtureCases = {
    {"InsertButtonAtEndOfPage", EditOperation::insert(newButton("new"), onPage("home", 2)), "insert_button_end.yaml"},
    {"InsertButtonIntoEmptyFlowList", EditOperation::insert(newButton("new"), onPage("spare", 0)),
     "insert_button_empty_list.yaml"},
    {"InsertButtonFirstInSection", EditOperation::insert(newButton("new"), inSection("work", "tools", 0)),
     "insert_button_section.yaml"},
    {"InsertSectionBetweenEntries", EditOperation::insert(newSection("grp"), onPage("work", 1)), "insert_section.yaml"},
    {"InsertPageAboveFirstPageComment", EditOperation::insert(newPage("newpage"), amongPages(0)),
     "insert_page_first.yaml"},
    {"DeleteButtonWithItsComment", EditOperation::delete_(button("hello")), "delete_button.yaml"},
    {"DeleteSection", EditOperation::delete_(section("tools")), "delete_section.yaml"},
    {"DeletePage", EditOperation::delete_(page("work")), "delete_page.yaml"},
    {"MoveButtonFromSectionToOtherPage", EditOperation::move(button("build"), onPage("home", 0)), "move_button.yaml"},
    {"MoveButtonWithCommentsIntoEmptyList", EditOperation::move(button("hello"), onPage("spare", 0)),
     "move_button_empty_list.yaml"},
    {"MovePageFirst", EditOperation::move(page("spare"), amongPages(0)), "move_page.yaml"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, StructuralEditFixture,
                         testing::Combine(testing::ValuesIn(structuralFixtureCases), testing::Values("\n", "\r\n")),
                         [](const auto& info) {
                             // Gives names such as DeletePage_CRLF; the line ending itself cannot
                             // stand in a test name. The parameter holds it as a std::string, so
                             // the comparison is of text and not of pointers.
                             return std::get<0>(info.param).name + (std::get<1>(info.param) == "\n" ? "_LF" : "_CRLF");
                         });

// ---- Opening and closing empty lists, line ends at the end of the text

struct RoundTripCase {
    // The operation in insert and the target in inserted must name the same item, since the test
    // deletes the one to undo the other.
    std::string name;
    std::string deck;
    EditOperation insert;
    EditTarget inserted;
};

void PrintTo(const RoundTripCase& roundTrip, std::ostream* out) { *out << roundTrip.name; }

class InsertThenDelete : public testing::TestWithParam<RoundTripCase> {};

// Whatever the layout around it, taking a new item out again gives back the original bytes.
TEST_P(InsertThenDelete, GivesBackTheOriginalText) {
    const RoundTripCase& roundTrip = GetParam();
    const std::string inserted = editedText(roundTrip.deck, roundTrip.insert);
    // An insert that changed nothing would make the round trip meaningless, so the test stops here
    // instead of going on to the delete.
    ASSERT_NE(inserted, roundTrip.deck);
    EXPECT_EQ(editedText(inserted, EditOperation::delete_(roundTrip.inserted)), roundTrip.deck);
}

// Seven of the eight cases start from an empty list that the insert opens and the delete closes
// again: "buttons: [] # note" loses its brackets when b goes in below it and gets them back when b
// goes. The eighth, CRLFWithoutFinalLineEndAtEndOfList, adds a page after the last line, so the
// line end joining the two has to go again with the page. The cases without a final line end also
// require that none is left behind after the delete.
INSTANTIATE_TEST_SUITE_P(
    Layouts, InsertThenDelete,
    testing::Values(
        RoundTripCase{"EmptyFlowListWithComment", "pages:\n  - id: p\n    buttons: [] # note\n",
                      EditOperation::insert(newButton("b"), onPage("p", 0)), button("b")},
        RoundTripCase{"EmptyFlowListCRLF", "pages:\r\n  - id: p\r\n    buttons: [] # note\r\n",
                      EditOperation::insert(newButton("b"), onPage("p", 0)), button("b")},
        RoundTripCase{"NoFinalLineFeed", "pages:\n  - id: p\n    buttons: []",
                      EditOperation::insert(newButton("b"), onPage("p", 0)), button("b")},
        RoundTripCase{"CRLFWithoutFinalLineEndAtEndOfList", "pages:\r\n  - id: p\r\n    buttons: []",
                      EditOperation::insert(newPage("q"), amongPages(1)), page("q")},
        RoundTripCase{"CRLFWithoutFinalLineEndInEmptyList", "version: 1\r\npages:\r\n  - id: p\r\n    buttons: []",
                      EditOperation::insert(newButton("b"), onPage("p", 0)), button("b")},
        RoundTripCase{"OneLineDeck", "pages: []", EditOperation::insert(newPage("p"), amongPages(0)), page("p")},
        RoundTripCase{"ByteOrderMarkBeforeEmptyPagesList", "\xEF\xBB\xBFpages: []\n",
                      EditOperation::insert(newPage("p"), amongPages(0)), page("p")},
        RoundTripCase{"SectionButtons",
                      "pages:\n  - id: p\n    buttons:\n      - group:\n          id: s\n          buttons: []\n",
                      EditOperation::insert(newButton("b"), inSection("p", "s", 0)), button("b")}),
    [](const auto& info) { return info.param.name; });

TEST(StructuralEdit, WritesNewLinesWithTheDecksLineEnding) {
    // A CR LF deck whose last line has no line end: the joint and the new lines are CR LF, and
    // no bare line feed appears.
    const std::string deck = "pages:\r\n  - id: p\r\n    buttons: []";
    // The old last line gets the line end it lacked, because page q now follows it, and the new
    // last line has none, so the text still ends without one.
    EXPECT_EQ(editedText(deck, EditOperation::insert(newPage("q"), amongPages(1))),
              "pages:\r\n  - id: p\r\n    buttons: []\r\n  - id: q\r\n    label: New page\r\n    buttons: []");
    // One line decides nothing: no carriage return is added.
    EXPECT_EQ(editedText("pages: []", EditOperation::insert(newPage("p"), amongPages(0))),
              "pages:\n  - id: p\n    label: New page\n    buttons: []");
    // The byte-order mark stays in front of the text.
    EXPECT_EQ(editedText("\xEF\xBB\xBFpages: []\n", EditOperation::insert(newPage("p"), amongPages(0))),
              "\xEF\xBB\xBFpages:\n  - id: p\n    label: New page\n    buttons: []\n");
}

// The blank before the bracket goes together with the brackets, whether it is a space or a tab,
// while the two spaces before the comment stay. Both decks therefore open to the same text.
TEST(StructuralEdit, OpensEmptyListsWrittenWithSpacesOrATabBeforeTheBracket) {
    const std::string opened = "pages:\n  - id: p\n    buttons:  # note\n      - id: b\n";
    // The button has only an id and so takes a single line, which keeps the expected text down to
    // the opened list and that line.
    const EditOperation insert = EditOperation::insert(ButtonConfig{.id = "b"}, onPage("p", 0));
    EXPECT_EQ(editedText("pages:\n  - id: p\n    buttons: [ ]  # note\n", insert), opened);
    EXPECT_EQ(editedText("pages:\n  - id: p\n    buttons:\t[]  # note\n", insert),
              "pages:\n  - id: p\n    buttons:  # note\n      - id: b\n");
}

// A key left with nothing below it would read as null in YAML, so the list is written as [] again.
// The brackets go right after the colon and the three spaces before "# kept" survive. The comment
// above b belongs to b and leaves with it.
TEST(StructuralEdit, ClosesTheListWhenItsLastItemGoes) {
    const std::string deck =
        "pages:\n"
        "  - id: p\n"
        "    buttons:\n"
        "      - group:\n"
        "          id: s\n"
        "          buttons:   # kept\n"
        "            # only one\n"
        "            - id: b\n";
    EXPECT_EQ(editedText(deck, EditOperation::delete_(button("b"))),
              "pages:\n"
              "  - id: p\n"
              "    buttons:\n"
              "      - group:\n"
              "          id: s\n"
              "          buttons: []   # kept\n");
    // The section is the page's only entry, so position 1 is right behind it. The button goes from
    // column 12 to column 6, the column of the section's dash, and its comment moves along by the
    // same six.
    EXPECT_EQ(editedText(deck, EditOperation::move(button("b"), onPage("p", 1))),
              "pages:\n"
              "  - id: p\n"
              "    buttons:\n"
              "      - group:\n"
              "          id: s\n"
              "          buttons: []   # kept\n"
              "      # only one\n"
              "      - id: b\n");
}

// The list has its dashes in the same column as its key, and c has extra spaces after its dash, so
// the expected texts show which of the two the editor copies: new items take the column of the
// first dash, and a moved item keeps its own spacing behind the dash.
TEST(StructuralEdit, PlacesItemsByPositionAndFirstItemsDashColumn) {
    const std::string deck =
        "pages:\n"
        "  - id: p\n"
        "    buttons:\n"
        "    - id: a\n"
        "    # about b\n"
        "    # more about b\n"
        "    - id: b\n"
        "    -   id: c\n";
    // Each call starts from the unchanged deck, so the inserts do not build on each other.
    const auto insertedAt = [&](std::int64_t index) {
        return editedText(deck, EditOperation::insert(ButtonConfig{.id = "x"}, onPage("p", index)));
    };
    // Above the comments of the item now at the position, dash at the first item's column.
    EXPECT_EQ(insertedAt(1),
              "pages:\n  - id: p\n    buttons:\n    - id: a\n    - id: x\n    # about b\n    # more about b\n"
              "    - id: b\n    -   id: c\n");
    // With three items, position 3 is the end of the list, so the new line simply follows the
    // text.
    EXPECT_EQ(insertedAt(3), deck + "    - id: x\n");
    // The position counts the list without the moved item.
    EXPECT_EQ(editedText(deck, EditOperation::move(button("c"), onPage("p", 0))),
              "pages:\n  - id: p\n    buttons:\n    -   id: c\n    - id: a\n    # about b\n    # more about b\n"
              "    - id: b\n");
    // Without a the list is b, c, so position 2 is its end. Counted with a still in place, 2 would
    // have put it between b and c.
    EXPECT_EQ(editedText(deck, EditOperation::move(button("a"), onPage("p", 2))),
              "pages:\n  - id: p\n    buttons:\n    # about b\n    # more about b\n    - id: b\n    -   id: c\n"
              "    - id: a\n");
}

// The item moves six columns to the left, its dash from 12 to 6 and its label from 14 to 8. The
// comment inside it already stands at column 0 and has no six columns to give up, so it stays
// there, and it still travels with the item.
TEST(StructuralEdit, MovesCommentsLeftOfTheNewColumnToColumnZero) {
    const std::string deck =
        "pages:\n"
        "  - id: p\n"
        "    buttons:\n"
        "      - group:\n"
        "          id: s\n"
        "          buttons:\n"
        "            - id: b\n"
        "# odd comment\n"
        "              label: B\n";
    EXPECT_EQ(editedText(deck, EditOperation::move(button("b"), onPage("p", 1))),
              "pages:\n"
              "  - id: p\n"
              "    buttons:\n"
              "      - group:\n"
              "          id: s\n"
              "          buttons: []\n"
              "      - id: b\n"
              "# odd comment\n"
              "        label: B\n");
}

// ---- Refusals

struct StructuralRefusalCase {
    std::string name;
    EditOperation operation;
    // Compared as a whole, so the code and the id it names both have to match.
    EditRejection expected;
};

void PrintTo(const StructuralRefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

// Runs against the fixture deck, so the ids in the table below are either taken from that deck or,
// like nope, absent from it.
class StructuralEditRefusal : public testing::TestWithParam<StructuralRefusalCase> {};

TEST_P(StructuralEditRefusal, RefusesWithTheEditRejection) {
    const auto result = failure(fixture("deck.yaml"), GetParam().operation);
    // The pointer is null when the edit failed for another reason; the test must end here then,
    // because the next line reads through it, and the description tells what happened instead.
    ASSERT_NE(result.rejection(), nullptr) << result.describe();
    EXPECT_EQ(*result.rejection(), GetParam().expected);
    // A refusal that already is an EditRejection passes through asRejection unchanged, unlike the
    // layout errors further down.
    EXPECT_EQ(result.asRejection(), GetParam().expected);
}

// Pages go among pages only, sections directly on a page, buttons on a page or in one of its
// sections. An id that does not exist is reported as a missing target. A destination of the wrong
// kind names the id that does not fit, such as tools when asked for on page home; with no such id,
// or with a position out of range, the item being placed is named. Page home has two entries, so
// an insert at 3 is refused; a move of hello is refused already at 2, since only one entry remains
// without it.
INSTANTIATE_TEST_SUITE_P(
    Destinations, StructuralEditRefusal,
    testing::Values(
        StructuralRefusalCase{"PageWithPageId", EditOperation::insert(newPage("n"), onPage("home", 0)),
                              EditRejection::invalidDestination("home")},
        StructuralRefusalCase{"PageWithSectionId", EditOperation::insert(newPage("n"), {std::nullopt, "tools", 0}),
                              EditRejection::invalidDestination("tools")},
        StructuralRefusalCase{"SectionIntoSection",
                              EditOperation::insert(newSection("n"), inSection("work", "tools", 0)),
                              EditRejection::invalidDestination("tools")},
        StructuralRefusalCase{"SectionWithoutPage", EditOperation::insert(newSection("n"), amongPages(0)),
                              EditRejection::invalidDestination("n")},
        StructuralRefusalCase{"SectionOnMissingPage", EditOperation::insert(newSection("n"), onPage("nope", 0)),
                              EditRejection::targetMissing(EditItemKind::page, "nope")},
        StructuralRefusalCase{"ButtonWithoutPage", EditOperation::insert(newButton("n"), amongPages(0)),
                              EditRejection::invalidDestination("n")},
        StructuralRefusalCase{"ButtonOnMissingPage", EditOperation::insert(newButton("n"), onPage("nope", 0)),
                              EditRejection::targetMissing(EditItemKind::page, "nope")},
        StructuralRefusalCase{"ButtonInMissingSection",
                              EditOperation::insert(newButton("n"), inSection("work", "nope", 0)),
                              EditRejection::targetMissing(EditItemKind::section, "nope")},
        StructuralRefusalCase{"ButtonInSectionOfAnotherPage",
                              EditOperation::insert(newButton("n"), inSection("home", "tools", 0)),
                              EditRejection::invalidDestination("tools")},
        StructuralRefusalCase{"PositionBelowZero", EditOperation::insert(newButton("n"), onPage("home", -1)),
                              EditRejection::invalidDestination("n")},
        StructuralRefusalCase{"PositionPastTheEnd", EditOperation::insert(newButton("n"), onPage("home", 3)),
                              EditRejection::invalidDestination("n")},
        StructuralRefusalCase{"MovePastTheEndOfListWithoutIt", EditOperation::move(button("hello"), onPage("home", 2)),
                              EditRejection::invalidDestination("hello")},
        StructuralRefusalCase{"MoveMissingButton", EditOperation::move(button("nope"), onPage("home", 0)),
                              EditRejection::targetMissing(EditItemKind::button, "nope")},
        StructuralRefusalCase{"DeleteMissingSection", EditOperation::delete_(section("nope")),
                              EditRejection::targetMissing(EditItemKind::section, "nope")},
        StructuralRefusalCase{"DeleteChromeRow", EditOperation::delete_({EditItemKind::chromeRow, "dock"}),
                              EditRejection::targetMissing(EditItemKind::chromeRow, "dock")},
        StructuralRefusalCase{"MoveChromeRow", EditOperation::move({EditItemKind::chromeRow, "dock"}, amongPages(0)),
                              EditRejection::targetMissing(EditItemKind::chromeRow, "dock")},
        StructuralRefusalCase{"UpdateMissingPage", EditOperation::update(page("nope"), {}),
                              EditRejection::targetMissing(EditItemKind::page, "nope")}),
    [](const auto& info) { return info.param.name; });

struct LayoutRefusalCase {
    std::string name;
    std::string deck;
    EditOperation operation;
    // The error before it is turned into a rejection; its description is also used to build the
    // message the test expects.
    ConfigYAMLEditError expected;
};

void PrintTo(const LayoutRefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

// Each case brings its own small deck, because the refusal depends on how the text is laid out and
// not on what it means.
class StructuralEditLayoutRefusal : public testing::TestWithParam<LayoutRefusalCase> {};

// Layouts line surgery cannot change exactly are refused, and the checked write answers them
// with "check_failed" carrying the reason.
TEST_P(StructuralEditLayoutRefusal, RefusesAndNamesTheLine) {
    const auto result = failure(GetParam().deck, GetParam().operation);
    // Ends the test when the failure is not a layout error, since the pointer read on the next
    // line would be null.
    ASSERT_NE(result.editError(), nullptr) << result.describe();
    EXPECT_EQ(*result.editError(), GetParam().expected);
    const EditRejection rejection = result.asRejection();
    // Callers that know only rejections see one code for all these layouts, so the particular
    // cause reaches them through the message alone.
    EXPECT_EQ(rejection.code, EditRejection::Code::checkFailed);
    EXPECT_EQ(rejection.message,
              EditRejection::checkFailed(std::nullopt).message + " Reason: " + GetParam().expected.describe());
    // The rejection names no item, as the trouble lies in the layout of the text and not in a
    // target that was asked for.
    EXPECT_EQ(rejection.targetId, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StructuralEditLayoutRefusal,
    testing::Values(
        LayoutRefusalCase{"ButtonsOfFlowPage", "pages:\n  - id: p\n    buttons: []\n  - {id: f, buttons: []}\n",
                          EditOperation::insert(ButtonConfig{.id = "b"}, onPage("f", 0)),
                          ConfigYAMLEditError::unsupportedLayout(
                              "The page 'f' (line 4) is written in flow style; write it one key per line to edit "
                              "its buttons.")},
        LayoutRefusalCase{"ButtonsOfFlowSection",
                          "pages:\n  - id: p\n    buttons:\n      - group: {id: s, buttons: []}\n",
                          EditOperation::insert(ButtonConfig{.id = "b"}, inSection("p", "s", 0)),
                          ConfigYAMLEditError::unsupportedLayout(
                              "The section 's' (line 4) is written in flow style; write it one key per line to edit "
                              "its buttons.")},
        LayoutRefusalCase{"TabBetweenBrackets", "pages:\n  - id: p\n    buttons: [\t]\n",
                          EditOperation::insert(ButtonConfig{.id = "b"}, onPage("p", 0)),
                          ConfigYAMLEditError::unsupportedLayout(
                              "The buttons of page 'p' (line 3) is an empty list that is not written as [] on its "
                              "key line.")},
        LayoutRefusalCase{
            "QuotedListKey", "pages:\n  - id: p\n    \"buttons\": []\n",
            EditOperation::insert(ButtonConfig{.id = "b"}, onPage("p", 0)),
            ConfigYAMLEditError::unsupportedLayout("The buttons key at line 3 is not written as plain 'buttons:'.")},
        LayoutRefusalCase{
            "QuotedListKeyOnDelete", "pages:\n  - id: p\n    'buttons':\n      - id: b\n",
            EditOperation::delete_(button("b")),
            ConfigYAMLEditError::unsupportedLayout("The buttons key at line 3 is not written as plain 'buttons:'.")}),
    [](const auto& info) { return info.param.name; });

// An update of a chrome row succeeds and gives back the same bytes, whereas deleting or moving one
// is refused as a missing target in the table above.
TEST(StructuralEdit, ChromeRowUpdateLeavesTheTextToTheSettingsEdit) {
    const std::string deck = fixture("deck.yaml");
    EXPECT_EQ(editedText(deck, EditOperation::update({EditItemKind::chromeRow, "dock"},
                                                     {{"showLabels", EditFieldValue::boolean(false)}})),
              deck);
}

}  // namespace
}  // namespace corvane
