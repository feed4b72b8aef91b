/*
 * Checks how changes to an item's fields are written into a deck's YAML text, and which changes
 * are refused. A test builds an update, runs it through the editor over a fixture or an inline
 * deck, and compares the returned text or the failure. The shared helpers run the edit twice, the
 * second time with full indexing, and expect equal results, so a test here also covers that
 * agreement. Failures come in two kinds: a rejection of a field or target, and an edit error about
 * a layout the editor cannot handle.
 */
#include "EditorTestSupport.h"

#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/editing/EditRejection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;
using Fields = std::map<std::string, EditFieldValue>;

// The fields sit in a map sorted by key, so the order in which a test lists them does not reach
// the editor. A key listed twice would keep only its first value.
EditOperation update(EditTarget target, Fields fields) {
    return EditOperation::update(std::move(target), std::move(fields));
}

// ---- Fixture deck in, exact text out, with LF and with CR LF line ends

struct FixtureCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // Applied together as one batch to a single deck text.
    std::vector<ConfigDocumentEdit> edits;
    // The name of a fixture file in the folder of deck.yaml, not the expected text itself.
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const FixtureCase& fixtureCase, std::ostream* out) { *out << fixtureCase.name; }

// The parameter pairs a case with the line ending that its deck and its expected text are
// converted to.
class FieldUpdateFixture : public testing::TestWithParam<std::tuple<FixtureCase, std::string>> {};

TEST_P(FieldUpdateFixture, ChangesOnlyTheKeysConcerned) {
    const auto& [fixtureCase, lineEnding] = GetParam();
    // Input and expected text go through the same conversion, so one pair of files serves both
    // line endings. The files must be stored with bare "\n": a stored "\r\n" would turn into
    // "\r\r\n" in the CR LF variant.
    const std::string deck = withLineEnding(fixture("deck.yaml"), lineEnding);
    const std::string expected = withLineEnding(fixture(fixtureCase.expected), lineEnding);
    // The whole text is compared, so a changed comment, blank line or line end outside the edited
    // keys fails the case as well.
    EXPECT_EQ(editedText(deck, fixtureCase.edits), expected);
}

const std::vector<FixtureCase> fixtureCases = {
    // Label replaced in place (its quotes go with it), icon and color placed by the table.
    {"SetAndAddButtonKeys",
     {ConfigDocumentEdit::client(update(button("copy"), {{"color", EditFieldValue::text("#FF0000")},
                                                         {"icon", EditFieldValue::text("doc.on.doc")},
                                                         {"label", EditFieldValue::text("Copy it")}}))},
     "update_button.yaml"},
    // A multi-line value is replaced with all its lines; a key on the dash line keeps "- ".
    {"ReplaceMultiLineValueAndDashLineKey",
     {ConfigDocumentEdit::client(update(button("hello"), {{"prompt", EditFieldValue::text("Bye")}})),
      ConfigDocumentEdit::client(update(button("deploy"), {{"label", EditFieldValue::text("Ship")}}))},
     "update_replace.yaml"},
    // The next key moves up onto the dash line.
    {"RemoveDashLineKey",
     {ConfigDocumentEdit::client(update(button("deploy"), {{"label", EditFieldValue::remove()}}))},
     "update_remove_dash_key.yaml"},
    {"SectionAndPageKeys",
     {ConfigDocumentEdit::client(
          update(section("tools"), {{"color", EditFieldValue::text("#00FF00")}, {"label", EditFieldValue::remove()}})),
      ConfigDocumentEdit::client(update(page("spare"), {{"visible", EditFieldValue::boolean(false)}}))},
     "update_section_page.yaml"},
    {"SetPageChromeRows",
     {ConfigDocumentEdit::setPageChrome("home", PageChrome{SectionType::dock, SectionType::tabs}),
      ConfigDocumentEdit::setPageChrome("work", PageChrome(true))},
     "set_page_chrome.yaml"},
};

// Combine pairs each case with each line ending, so the five cases give ten tests.
INSTANTIATE_TEST_SUITE_P(Fixtures, FieldUpdateFixture,
                         testing::Combine(testing::ValuesIn(fixtureCases), testing::Values("\n", "\r\n")),
                         [](const auto& info) {
                             // The parameter's second element is a std::string, so this compares
                             // contents, not pointers. The suffix keeps the two runs of a case
                             // apart, as in RemoveDashLineKey_LF and RemoveDashLineKey_CRLF.
                             return std::get<0>(info.param).name + (std::get<1>(info.param) == "\n" ? "_LF" : "_CRLF");
                         });

// ---- Key placement

const std::string shortDeck =
    "pages:\n"
    "  - id: p\n"
    "    buttons:\n"
    "      - id: b\n"
    "        label: B\n"
    "        # about the action\n"
    "        action: inject\n";

// The map hands over "animation" before "icon", so writing the keys in map order would fail here.
// Both go directly after the label line and ahead of the comment, which therefore stays with the
// action key it describes.
TEST(FieldUpdate, PlacesNewKeysInTableOrderWhateverTheirNames) {
    // "animation" sorts before "icon" but follows it in the table.
    EXPECT_EQ(editedText(shortDeck, update(button("b"), {{"animation", EditFieldValue::text("pulse")},
                                                         {"icon", EditFieldValue::text("star")}})),
              "pages:\n"
              "  - id: p\n"
              "    buttons:\n"
              "      - id: b\n"
              "        label: B\n"
              "        icon: star\n"
              "        animation: pulse\n"
              "        # about the action\n"
              "        action: inject\n");
}

TEST(FieldUpdate, PutsAKeyWithoutPresentPredecessorRightAfterTheFirstKey) {
    // The only keys present are id, on the dash line, and action. The label goes below the dash
    // line, so "- id: b" stays untouched, and above action.
    const std::string deck = "pages:\n  - id: p\n    buttons:\n      - id: b\n        action: inject\n";
    EXPECT_EQ(editedText(deck, update(button("b"), {{"label", EditFieldValue::text("B")}})),
              "pages:\n  - id: p\n    buttons:\n      - id: b\n        label: B\n        action: inject\n");
}

// Two updates without effect: an empty field map, and the removal of a key that is absent. A
// refusal could not pass unnoticed, although editedText then returns the input, because it also
// records a test failure.
TEST(FieldUpdate, LeavesTheTextAsItIsWhenNothingChanges) {
    const std::string flowDeck = "pages:\n  - id: p\n    buttons:\n      - {id: b, label: B}\n";
    // The empty update is accepted even on a flow-style button, whose layout is refused once a
    // field really changes.
    EXPECT_EQ(editedText(flowDeck, update(button("b"), {})), flowDeck);
    EXPECT_EQ(editedText(shortDeck, update(button("b"), {{"icon", EditFieldValue::remove()}})), shortDeck);
}

TEST(FieldUpdate, KeepsLineEndsOfCRLFDecks) {
    const std::string deck = withLineEnding(
        "pages:\n  - id: p\n    buttons:\n      - label: B\n        id: b\n        action: inject", "\r\n");
    // Written lines end with "\r"; the pulled-up line keeps its own end; the unterminated last
    // line stays unterminated.
    EXPECT_EQ(editedText(deck, update(button("b"), {{"label", EditFieldValue::remove()},
                                                    {"action", EditFieldValue::text("keystroke")}})),
              withLineEnding("pages:\n  - id: p\n    buttons:\n      - id: b\n        action: keystroke", "\r\n"));
    // Removing the last key must also take the line break before it, so that "id: b" becomes the
    // new unterminated last line.
    EXPECT_EQ(editedText(deck, update(button("b"), {{"action", EditFieldValue::remove()}})),
              withLineEnding("pages:\n  - id: p\n    buttons:\n      - label: B\n        id: b", "\r\n"));
    // The old last line gains "\r\n" because a line now follows it, and the added line takes over
    // the missing final break.
    EXPECT_EQ(
        editedText(deck, update(button("b"), {{"confirm", EditFieldValue::boolean(true)}})),
        withLineEnding("pages:\n  - id: p\n    buttons:\n      - label: B\n        id: b\n        action: inject\n"
                       "        confirm: true",
                       "\r\n"));
}

// ---- The governing table and the checks before any change

TEST(FieldUpdate, ChecksFieldsAgainstTheTableOfTheButtonsAction) {
    // These checks rely on the fixture's copy button being a keystroke button and on its hello
    // button not being one.
    const std::string deck = fixture("deck.yaml");
    // The new action's table decides, also for a key that is only removed.
    EXPECT_NE(editedText(deck, update(button("hello"), {{"action", EditFieldValue::text("keystroke")},
                                                        {"keystroke", EditFieldValue::text("cmd+k")}})),
              deck);
    // The update switches hello to keystroke and removes prompt at once. The keystroke table has
    // no prompt, so the removal is refused instead of being treated as cleanup after the switch.
    EXPECT_EQ(failure(deck, update(button("hello"), {{"action", EditFieldValue::text("keystroke")},
                                                     {"prompt", EditFieldValue::remove()}}))
                  .asRejection(),
              EditRejection::unknownField("prompt", EditItemKind::button, "hello"));
    // The reverse switch: copy could take a keystroke field under its present action, but the
    // inject named in the same update decides.
    const auto oldKey = failure(deck, update(button("copy"), {{"action", EditFieldValue::text("inject")},
                                                              {"keystroke", EditFieldValue::text("cmd+k")}}));
    EXPECT_EQ(oldKey.asRejection(), EditRejection::unknownField("keystroke", EditItemKind::button, "copy"));
    // Without an "action" field the button's own action decides; a removed action is inject.
    EXPECT_NE(editedText(deck, update(button("copy"), {{"keystroke", EditFieldValue::text("cmd+x")}})), deck);
    // Removing action does not fall back to the keystroke still written in the text; the check
    // already uses the default that the removal leaves behind.
    const auto removedAction = failure(deck, update(button("copy"), {{"action", EditFieldValue::remove()},
                                                                     {"keystroke", EditFieldValue::text("cmd+x")}}));
    EXPECT_EQ(removedAction.asRejection(), EditRejection::unknownField("keystroke", EditItemKind::button, "copy"));
}

// However the button's own action is written, it reads as a YAML reader reads it: only a
// keystroke button takes a "keystroke" field.
TEST(FieldUpdate, ReadsTheButtonsOwnActionHoweverItIsWritten) {
    // The item text follows six spaces of indentation, so its further keys are indented by eight
    // to line up with the first.
    struct Case {
        std::string item;
        // Whether the button counts as a keystroke button, and so whether the update must succeed.
        bool keystroke;
    };
    // The accepted forms differ only in notation: spacing, key order, a trailing comment, quotes,
    // a tag, or a folded block whose ">-" drops the final line break. The refused ones would slip
    // through a comparison by prefix, one that ignores spaces, or one that ignores case.
    const std::vector<Case> cases{
        {"- id: b\n        action: keystroke\n", true},
        {"- id: b\n        action:   keystroke\n", true},
        {"- action: keystroke\n        id: b\n", true},
        {"- id: b\n        action: keystroke  # typed\n", true},
        {"- id: b\n        action: \"keystroke\"\n", true},
        {"- id: b\n        action: !!str keystroke\n", true},
        {"- id: b\n        action: >-\n          keystroke\n", true},
        {"- id: b\n        action: keystroke2\n", false},
        {"- id: b\n        action: key stroke\n", false},
        {"- id: b\n        action: Keystroke\n", false},
    };
    for (const Case& c : cases) {
        const std::string deck = "pages:\n  - id: p\n    buttons:\n      " + c.item;
        // Calls edited directly because both outcomes are valid here, while editedText and failure
        // each report one of them as a test failure.
        const auto result = edited(deck, update(button("b"), {{"keystroke", EditFieldValue::text("cmd+k")}}));
        EXPECT_EQ(result.has_value(), c.keystroke) << c.item;
        // The second condition matters when the expectation above has already failed: a result
        // that holds a text has no error to read.
        if (!c.keystroke && !result) {
            EXPECT_EQ(result.error().asRejection(), EditRejection::unknownField("keystroke", EditItemKind::button, "b"))
                << c.item;
        }
    }
}

struct RefusalCase {
    std::string name;
    EditOperation operation;
    // Compared as a whole, so the field or label, the item and the kind of refusal must all match.
    EditRejection expected;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class FieldUpdateRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(FieldUpdateRefusal, RefusesBeforeAnyLineChanges) {
    const auto result = failure(fixture("deck.yaml"), GetParam().operation);
    // Must be an ASSERT, since the next line dereferences the pointer, which is null when the
    // failure is an edit error.
    ASSERT_NE(result.rejection(), nullptr) << result.describe();
    EXPECT_EQ(*result.rejection(), GetParam().expected);
}

// Read-only refusals carry a display label, such as "Section ID" for groupId, while unknown fields
// carry the raw key and the item kind. In FirstRefusalInKeyOrder the update lists zzz first, yet
// id is refused, because the map sorts id before zzz.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldUpdateRefusal,
    testing::Values(
        RefusalCase{"Id", update(button("copy"), {{"id", EditFieldValue::text("other")}}),
                    EditRejection::readOnlyField("ID", "copy")},
        RefusalCase{"HostDerived", update(button("copy"), {{"groupId", EditFieldValue::text("g")}}),
                    EditRejection::readOnlyField("Section ID", "copy")},
        RefusalCase{"HostDerivedSectionField", update(section("tools"), {{"provider", EditFieldValue::text("git")}}),
                    EditRejection::readOnlyField("Integration", "tools")},
        RefusalCase{"PageButtonsAreNoField", update(page("home"), {{"buttons", EditFieldValue::strings({})}}),
                    EditRejection::unknownField("buttons", EditItemKind::page, "home")},
        // The first refused field in key order ends the update, whatever comes later.
        RefusalCase{"FirstRefusalInKeyOrder",
                    update(button("copy"), {{"zzz", EditFieldValue::text("x")}, {"id", EditFieldValue::text("y")}}),
                    EditRejection::readOnlyField("ID", "copy")},
        // A value the emitter could not write is never reached: the unknown field is refused first.
        RefusalCase{"CheckedBeforeWriting",
                    update(button("copy"),
                           {{"confirmTimeout", EditFieldValue::number(std::numeric_limits<double>::quiet_NaN())},
                            {"zzz", EditFieldValue::text("x")}}),
                    EditRejection::unknownField("zzz", EditItemKind::button, "copy")},
        RefusalCase{"MissingTarget", update(button("nope"), {{"label", EditFieldValue::text("x")}}),
                    EditRejection::targetMissing(EditItemKind::button, "nope")}),
    [](const auto& info) { return info.param.name; });

// Both decks are valid YAML, and the edited helper requires that. The failures therefore come from
// the editor's own limits and arrive as edit errors, not rejections.
TEST(FieldUpdate, RefusesLayoutsItCannotChange) {
    const std::string flowDeck = "pages:\n  - id: p\n    buttons:\n      - {id: b, label: B}\n";
    const auto flow = failure(flowDeck, update(button("b"), {{"label", EditFieldValue::text("C")}}));
    ASSERT_NE(flow.editError(), nullptr);
    EXPECT_EQ(*flow.editError(), ConfigYAMLEditError::unsupportedLayout(
                                     "The button 'b' (line 4) is written in flow style; write it one key per line to "
                                     "edit it."));
    // An edit error can still be read as a rejection, and then carries the general checkFailed
    // code.
    EXPECT_EQ(flow.asRejection().code, EditRejection::Code::checkFailed);

    // The action that picks the table must be readable on its own lines.
    const std::string aliasDeck =
        "pages:\n  - id: p\n    label: &act keystroke\n    buttons:\n      - id: b\n        action: *act\n";
    // Only label changes, yet the action must be read to choose the table. Its value is an alias
    // to an anchor on the page's label, outside the action's own line, so the update fails.
    const auto alias = failure(aliasDeck, update(button("b"), {{"label", EditFieldValue::text("C")}}));
    ASSERT_NE(alias.editError(), nullptr);
    EXPECT_EQ(alias.editError()->kind, ConfigYAMLEditError::Kind::unparseable);
    // Only the start of the message is compared, because the rest gives the underlying reason in
    // words this test does not fix.
    EXPECT_TRUE(alias.editError()->message.starts_with("The 'action' value at line 6 could not be read: "))
        << alias.editError()->message;
}

}  // namespace
}  // namespace corvane
