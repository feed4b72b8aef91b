/*
 * Checks how a deck's text is mapped to lines, columns and ids, and which decks are refused
 * because that mapping cannot be made. A test builds an index from a fixture or an inline deck,
 * often passes it to expectInvariants, and then compares items, keys, lists and settings mappings
 * with expected positions. Positions in the index count from zero and ranges leave out their upper
 * bound, while the messages count lines from one. A fault in the pages, their buttons or the
 * top-level keys refuses the whole deck, but a fault inside a settings block is stored with that
 * block.
 */
#include "core/deckedit/ConfigYAMLIndex.h"

#include "EditorTestSupport.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/IndexedText.h"
#include "core/yaml/Document.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using editor_test::indexOf;
using editor_test::withLineEnding;
using Index = ConfigYAMLIndex;
using Item = Index::Item;
using Key = Index::Key;
using Parent = Index::Parent;
using Mapping = Index::Mapping;

std::string indexFixture(const std::string& name) {
    // Binary mode keeps the fixture's bytes as they are; text mode would turn CRLF into LF on
    // Windows and upset the line ending checks.
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/deckedit/" + name, std::ios::binary);
    // This records a failure but does not stop, so a fixture that cannot be opened goes on as an
    // empty text and later checks fail too.
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. If there is none, the failure is recorded and the
    // replace call then throws std::out_of_range, because npos lies past the end of the text.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// The invariants every built index keeps: items tile their list, every item is found by its
// kind and id, and exactly the block pages and sections have their own list.
void expectInvariants(const Index& index) {
    // The pages list is expected even when it has no items; its parent has an empty id because
    // there is just one such list.
    std::set<std::pair<Parent::Kind, std::string>> expectedParents = {{Parent::Kind::pages, ""}};
    std::set<std::pair<Parent::Kind, std::string>> parents;
    for (const auto& collection : index.collections()) {
        // The insert fails when two lists claim the same parent, which would make a lookup by
        // parent ambiguous.
        EXPECT_TRUE(parents.insert({collection.parent.kind, collection.parent.id}).second);
        // Comparing addresses shows that the lookup returns the stored list itself, not an equal
        // one.
        EXPECT_EQ(index.collection(collection.parent), &collection);
        for (std::size_t i = 0; i < collection.items.size(); ++i) {
            const Item& item = collection.items[i];
            EXPECT_EQ(item.index, static_cast<int>(i));
            EXPECT_EQ(item.parent, collection.parent);
            EXPECT_EQ(index.item(item.kind, item.id), &item) << item.id;
            // Flow items are left out because they sit inside braces and have no list of lines
            // that a button could be inserted into.
            if (!item.isFlow && item.kind == EditItemKind::page) expectedParents.insert({Parent::Kind::page, item.id});
            if (!item.isFlow && item.kind == EditItemKind::section) {
                expectedParents.insert({Parent::Kind::section, item.id});
            }
            if (item.isFlow) {
                EXPECT_TRUE(item.keys.empty()) << item.id;
            }
            EXPECT_EQ(item.range.lowerBound, item.firstLine);
            // The owned range may begin earlier than the item, to take in blank lines and comments
            // above it, but both ranges end together. Moving or deleting the owned lines therefore
            // carries the item's comments along.
            EXPECT_LE(item.ownedRange.lowerBound, item.range.lowerBound);
            EXPECT_EQ(item.ownedRange.upperBound, item.range.upperBound);
            if (i + 1 < collection.items.size()) {
                const Item& next = collection.items[i + 1];
                // One item ends exactly where the next one's owned lines begin. A gap would leave
                // lines that belong to no item, and an overlap would let an edit of one item
                // damage its neighbour.
                EXPECT_EQ(item.range.upperBound, next.ownedRange.lowerBound) << item.id;
                // The strict comparison also rules out two items that start on the same text line,
                // which edits by whole lines could not separate.
                EXPECT_LT(item.firstLine, next.firstLine);
            }
        }
    }
    EXPECT_EQ(parents, expectedParents);
    EXPECT_EQ(index.collection(Parent::pages()), &index.pages());
    EXPECT_EQ(index.pages().parent, Parent::pages());
    const auto& keys = index.topLevelKeys();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        // Top-level keys tile in the same way as items: the lines between two keys go to the lower
        // one.
        EXPECT_EQ(keys[i].range.upperBound, keys[i + 1].ownedRange.lowerBound) << keys[i].name;
    }
}

// The parameter is the line ending. The expected positions are shared by both runs, so LF and CRLF
// decks must give the same lines and columns.
class CommentsFixtureTest : public testing::TestWithParam<std::string> {};

TEST_P(CommentsFixtureTest, IndexesEveryKeyItemAndListWithTheLinesTheyOwn) {
    const std::string text = withLineEnding(indexFixture("comments.yaml"), GetParam());
    const Index index = indexOf(text);
    expectInvariants(index);

    ASSERT_EQ(index.lineCount(), 37);
    // Lines are split at the line feed alone, so a CRLF deck keeps the carriage return at the end
    // of the stored line. The substr call drops the final "\n" from the parameter, leaving "" for
    // LF and "\r" for CRLF.
    EXPECT_EQ(index.line(1), "version: 1" + GetParam().substr(0, GetParam().size() - 1));

    // The file's header comment belongs to the first key; the comment above "tabs" to "tabs".
    const std::vector<Index::TopLevelKey> topLevelKeys = {
        {"version", 1, {1, 2}, {0, 2}},
        {"dock", 4, {4, 7}, {2, 7}},
        {"pages", 8, {8, 33}, {7, 33}},
        {"tabs", 35, {35, 36}, {33, 36}},
    };
    EXPECT_EQ(index.topLevelKeys(), topLevelKeys);
    EXPECT_EQ(index.topLevelKey("dock")->line, 4);
    EXPECT_EQ(index.topLevelKey("missing"), nullptr);

    const Parent home = Parent::page("home");
    // The blank line and the comment at the dash column belong to b2; the deeper comment after
    // the last button stays with it.
    EXPECT_EQ(*index.item(EditItemKind::button, "b2"),
              (Item{EditItemKind::button,
                    "b2",
                    home,
                    1,
                    18,
                    6,
                    8,
                    false,
                    {18, 21},
                    {16, 21},
                    {Key{"id", 18, 8, {18, 19}}, Key{"label", 19, 8, {19, 20}}}}));
    // A flow mapping as a key's value is indexed like any value.
    EXPECT_EQ(index.item(EditItemKind::button, "b1")->keys,
              (std::vector<Key>{{"id", 13, 8, {13, 14}}, {"label", 14, 8, {14, 15}}, {"style", 15, 8, {15, 16}}}));
    EXPECT_EQ(*index.item(EditItemKind::page, "home"),
              (Item{EditItemKind::page,
                    "home",
                    Parent::pages(),
                    0,
                    10,
                    2,
                    4,
                    false,
                    {10, 21},
                    {9, 21},
                    {Key{"id", 10, 4, {10, 11}}, Key{"label", 11, 4, {11, 12}}, Key{"buttons", 12, 4, {12, 20}}}}));
    // A section's keys are its group mapping's; the element's other keys end the group region.
    EXPECT_EQ(*index.item(EditItemKind::section, "s1"),
              (Item{EditItemKind::section,
                    "s1",
                    Parent::page("tools"),
                    0,
                    24,
                    6,
                    10,
                    false,
                    {24, 31},
                    {24, 31},
                    {Key{"id", 25, 10, {25, 26}}, Key{"label", 26, 10, {26, 27}}, Key{"buttons", 27, 10, {27, 30}}}}));
    // A nested button's parent is its section, not the page that holds the section.
    EXPECT_EQ(index.item(EditItemKind::button, "s1b1")->parent, Parent::section("s1"));
    // The button stops at 30, where the keys of its group end, although the section itself runs on
    // to 31.
    EXPECT_EQ(index.item(EditItemKind::button, "s1b1")->range, (LineRange{28, 30}));
    // A flow item is recorded as a whole, with no keys. Its key column is that of the opening
    // brace, two to the right of the dash.
    EXPECT_EQ(*index.item(EditItemKind::button, "b3"),
              (Item{EditItemKind::button, "b3", Parent::page("tools"), 1, 31, 6, 8, true, {31, 32}, {31, 32}, {}}));
    EXPECT_EQ(*index.item(EditItemKind::page, "empty"),
              (Item{EditItemKind::page, "empty", Parent::pages(), 2, 32, 2, 4, true, {32, 33}, {32, 33}, {}}));
    // A flow page without a list and a page that does not exist both give null here, so a caller
    // has to look up the page item to tell them apart.
    EXPECT_EQ(index.collection(Parent::page("empty")), nullptr);
    EXPECT_EQ(index.collection(Parent::page("nowhere")), nullptr);
    // Lookups need the kind as well as the id: b1 exists, but as a button. The dock is a top-level
    // key and not an item of a list, so the next lookup finds nothing either.
    EXPECT_EQ(index.item(EditItemKind::section, "b1"), nullptr);
    EXPECT_EQ(index.item(EditItemKind::chromeRow, "dock"), nullptr);
    EXPECT_EQ(index.item(EditItemKind::page, "home")->key("buttons")->line, 12);
    EXPECT_EQ(index.item(EditItemKind::page, "home")->key("nope"), nullptr);

    const auto& pages = index.pages();
    // The key line and column describe where "pages:" itself is written, not where the first item
    // is.
    EXPECT_EQ(pages.keyLine, 8);
    EXPECT_EQ(pages.keyColumn, 0);
    EXPECT_FALSE(pages.isEmptyFlow);
    EXPECT_EQ(pages.insertionLine(0), 9);  // above the first page's comment
    // Inserting at index 1 means above everything the second page owns, which is also the end of
    // the first page's range. With three pages the valid indexes are 0 to 3, and 3 appends; others
    // give no line.
    EXPECT_EQ(pages.insertionLine(1), 21);
    EXPECT_EQ(pages.insertionLine(3), 33);  // after the last page's range
    EXPECT_EQ(pages.insertionLine(4), std::nullopt);
    EXPECT_EQ(pages.insertionLine(-1), std::nullopt);
    const auto* homeButtons = index.collection(home);
    ASSERT_NE(homeButtons, nullptr);
    EXPECT_EQ(homeButtons->keyLine, 12);
    EXPECT_EQ(homeButtons->keyColumn, 4);
    EXPECT_EQ(homeButtons->insertionLine(1), 16);
    EXPECT_EQ(homeButtons->insertionLine(2), 21);

    // Settings are looked up by a path of key names. The result holds the key's line and column
    // and then the form of the value: a block with its keys, a flow mapping, an empty flow mapping
    // or an unsupported layout.
    EXPECT_EQ(*index.mapping({"dock"}),
              (Mapping{4, 0, Mapping::Block{{Key{"enabled", 5, 2, {5, 6}}, Key{"apps", 6, 2, {6, 7}}}}}));
    EXPECT_EQ(*index.mapping({"dock", "apps"}), (Mapping{6, 2, Mapping::Flow{6}}));
    EXPECT_EQ(*index.mapping({"tabs"}), (Mapping{35, 0, Mapping::EmptyFlow{}}));
    // A scalar and a list are not mappings, so there is nothing to return for them, although both
    // keys exist.
    EXPECT_EQ(index.mapping({"version"}), nullptr);
    EXPECT_EQ(index.mapping({"pages"}), nullptr);
}

// Test names may hold only letters, digits and underscores, so the line endings are spelled out
// instead of being printed as they are.
INSTANTIATE_TEST_SUITE_P(LineEndings, CommentsFixtureTest, testing::Values("\n", "\r\n"),
                         [](const auto& info) { return info.param == "\n" ? std::string("LF") : std::string("CRLF"); });

TEST(ConfigYAMLIndexTest, InnerLinesOfMultiLineScalarsNeverCutRangesShort) {
    for (const std::string lineEnding : {"\n", "\r\n"}) {
        const Index index = indexOf(withLineEnding(indexFixture("block_scalars.yaml"), lineEnding));
        // Comment signs and blank lines inside a scalar are text. If they were taken for comments,
        // ranges would end early and the tiling checked here would break.
        expectInvariants(index);
        // A blank line and a "# ..." line inside a literal block stay in its key's range.
        EXPECT_EQ(index.item(EditItemKind::button, "lit")->key("prompt")->range, (LineRange{4, 8}));
        // |+ keeps its trailing blank lines; the next item owns none of them.
        EXPECT_EQ(index.item(EditItemKind::button, "keep")->key("text")->range, (LineRange{10, 14}));
        // The item ends with its last key at 14, so the blank lines kept by the scalar move or
        // disappear together with the button.
        EXPECT_EQ(index.item(EditItemKind::button, "keep")->range, (LineRange{9, 14}));
        // |- ends on its last content line; the blank line after it goes to the next item.
        EXPECT_EQ(index.item(EditItemKind::button, "strip")->range, (LineRange{14, 17}));
        const Item& explicitItem = *index.item(EditItemKind::button, "explicit");
        EXPECT_EQ(explicitItem.ownedRange, (LineRange{17, 28}));
        EXPECT_EQ(explicitItem.keys, (std::vector<Key>{{"id", 19, 8, {19, 20}},
                                                       {"text", 20, 8, {20, 22}},
                                                       {"quoted", 22, 8, {22, 25}},
                                                       {"single", 25, 8, {25, 28}}}));
    }
}

TEST(ConfigYAMLIndexTest, RecordsSettingsLayoutsWithoutRefusingTheDeck) {
    // These settings use layouts of which some cannot be edited. The index is still built, so that
    // pages and buttons stay editable, and the reason is kept for the moment someone changes that
    // setting.
    const Index index = indexOf(indexFixture("settings_layouts.yaml"));
    expectInvariants(index);
    EXPECT_EQ(*index.mapping({"dock"}), (Mapping{0, 0, Mapping::EmptyFlow{}}));
    EXPECT_EQ(*index.mapping({"tabs"}), (Mapping{1, 0, Mapping::Flow{1}}));
    EXPECT_EQ(*index.mapping({"vscode"}),
              (Mapping{2, 0,
                       Mapping::Block{{Key{"enabled", 3, 2, {3, 4}}, Key{"colors", 4, 2, {4, 5}},
                                       Key{"limits", 5, 2, {5, 9}}, Key{"none", 9, 2, {9, 10}}}}}));
    EXPECT_EQ(*index.mapping({"vscode", "colors"}), (Mapping{4, 2, Mapping::Flow{4}}));
    EXPECT_EQ(*index.mapping({"vscode", "none"}), (Mapping{9, 2, Mapping::EmptyFlow{}}));
    EXPECT_EQ(*index.mapping({"vscode", "limits"}),
              (Mapping{5, 2, Mapping::Block{{Key{"max", 6, 4, {6, 7}}, Key{"deep", 7, 4, {7, 9}}}}}));
    EXPECT_EQ(index.mapping({"vscode", "limits", "deep"}), nullptr);  // two levels only
    EXPECT_EQ(*index.mapping({"spaces"}),
              (Mapping{10, 0, Mapping::Unsupported{"A key of 'spaces' at line 13 is not plain text."}}));
    // "{" on the key line with "}" on the next line is a flow mapping, not an empty one.
    EXPECT_EQ(*index.mapping({"ai", "models"}), (Mapping{15, 2, Mapping::Flow{15}}));
    EXPECT_TRUE(index.pages().isEmptyFlow);
    // For an empty [] the first item goes on the line after the key. Only index 0 is valid, as
    // there are no items to insert after.
    EXPECT_EQ(index.pages().insertionLine(0), 18);
    EXPECT_EQ(index.pages().insertionLine(1), std::nullopt);
}

TEST(ConfigYAMLIndexTest, KeepsTwoKeysOnOneLineInASettingsBlockForLater) {
    const Index index = indexOf("spaces:\n  a: 1\r  b: 2\npages: []\n");
    EXPECT_EQ(*index.mapping({"spaces"}),
              (Mapping{0, 0,
                       Mapping::Unsupported{
                           "A key of 'spaces' at line 2 follows a line break that is not a line feed (a lone carriage "
                           "return, U+0085, U+2028 or U+2029); end the line there with a line feed to edit it."}}));
    // A block whose keys begin after a lone carriage return on its key's own line.
    const Index sameLine = indexOf("dock:\r  showLabels: true\npages: []\n");
    // Here the first key shares the line of "dock:" itself, so the message speaks of the value and
    // not of a key in it.
    EXPECT_EQ(*sameLine.mapping({"dock"}),
              (Mapping{0, 0,
                       Mapping::Unsupported{
                           "The 'dock' value at line 1 follows a line break that is not a line feed (a lone carriage "
                           "return, U+0085, U+2028 or U+2029); end the line there with a line feed to edit it."}}));
}

// One row of the refusal table: a label for failure output, the deck text and the exact error
// expected.
struct Refusal {
    const char* name;
    std::string text;
    ConfigYAMLEditError error;
};

// For decks whose content is not what the index needs, such as no pages list, a missing id or text
// that does not parse.
ConfigYAMLEditError unparseable(std::string message) { return ConfigYAMLEditError::unparseable(std::move(message)); }
// For decks that can be read as YAML but are written in a form that edits by whole lines cannot
// change.
ConfigYAMLEditError unsupported(std::string message) {
    return ConfigYAMLEditError::unsupportedLayout(std::move(message));
}

TEST(ConfigYAMLIndexTest, RefusesWhatTheEditorCannotChangeNamingTheLine) {
    const Refusal refusals[] = {
        {"empty text", "", unparseable("The document is empty.")},
        {"only comments", "# nothing\n\n# here\n", unparseable("The document is empty.")},
        {"scalar document", "just text\n", unparseable("The deck has no top-level keys.")},
        {"list document", "- a\n", unparseable("The deck has no top-level keys.")},
        {"flow top level", "{pages: []}\n", unsupported("The top-level mapping is written in flow style.")},
        {"no pages", "version: 1\n", unparseable("The deck has no pages list.")},
        {"pages not a list", "version: 1\npages: 3\n", unparseable("The deck's pages (line 2) are not a list.")},
        {"complex key", "? [a]\n: 1\npages: []\n", unsupported("A top-level key at line 1 is not plain text.")},
        {"keys share a line", "a: 1\rb: 2\npages: []\n",
         unsupported("A top-level key at line 1 follows a line break that is not a line feed (a lone carriage return, "
                     "U+0085, U+2028 or U+2029); end the line there with a line feed to edit it.")},
        {"buttons not a list", "pages:\n  - id: p\n    buttons: 5\n",
         unparseable("The buttons of page 'p' (line 3) is not a list.")},
        {"flow pages list", "pages: [{id: p, buttons: []}]\n",
         unsupported("The pages list (line 1) is a flow-style list; write one item per line to edit it.")},
        {"[] below its key", "pages:\n  []\n",
         unsupported("The pages list (line 1) is an empty list that is not written as [] on its key line.")},
        {"[ and ] on two lines", "pages: [\n]\n",
         unsupported("The pages list (line 1) is an empty list that is not written as [] on its key line.")},
        {"item not a mapping", "pages:\n  - just text\n",
         unparseable("An item in The pages list (line 2) is not a set of keys.")},
        {"items share a line", "pages:\n  - {id: a, buttons: []}\r  - {id: b, buttons: []}\n",
         unsupported("An item in The pages list at line 2 follows a line break that is not a line feed (a lone "
                     "carriage return, U+0085, U+2028 or U+2029); end the line there with a line feed to edit it.")},
        {"alias list", "x: &x []\npages:\n  - id: p\n    buttons: *x\n",
         unsupported("The buttons of page 'p' (line 4) has items that share a line or use aliases.")},
        {"mapping below its dash", "pages:\n  -\n    id: p\n    buttons: []\n",
         unsupported("An item in The pages list (line 3) does not start with '- ' on its first line.")},
        {"page without id", "pages:\n  - label: x\n    buttons: []\n", unparseable("The page at line 2 has no id.")},
        {"page with empty id", "pages:\n  - id: ''\n    buttons: []\n", unparseable("The page at line 2 has no id.")},
        {"button without id", "pages:\n  - id: p\n    buttons:\n      - label: x\n",
         unparseable("The button at line 4 has no id.")},
        {"section without id", "pages:\n  - id: p\n    buttons:\n      - group:\n          label: x\n",
         unparseable("The section at line 4 has no id.")},
        {"group not a mapping", "pages:\n  - id: p\n    buttons:\n      - group: x\n",
         unparseable("The section at line 4 on page 'p' has no keys under group.")},
        {"flow item without buttons", "pages:\n  - {id: p}\n", unparseable("The item at line 2 has no buttons list.")},
        {"flow item with buttons", "pages:\n  - {id: p, buttons: [{id: b}]}\n",
         unsupported("The flow-style item at line 2 holds buttons; write it one key per line to edit it.")},
        {"flow group with buttons", "pages:\n  - id: p\n    buttons:\n      - group: {id: s, buttons: [{id: b}]}\n",
         unsupported("The flow-style item at line 4 holds buttons; write it one key per line to edit it.")},
        {"page without buttons", "pages:\n  - id: p\n    label: x\n",
         unparseable("The page 'p' (line 2) has no buttons list.")},
        {"section without buttons", "pages:\n  - id: p\n    buttons:\n      - group:\n          id: s\n",
         unparseable("The section 's' (line 4) has no buttons list.")},
        {"two keys on an item line", "pages:\n  - id: p\n    buttons: []\r    label: x\n",
         unsupported("A key of the page 'p' at line 3 follows a line break that is not a line feed (a lone carriage "
                     "return, U+0085, U+2028 or U+2029); end the line there with a line feed to edit it.")},
        {"duplicate page", "pages:\n  - id: p\n    buttons: []\n  - id: p\n    buttons: []\n",
         unsupported("The page ID 'p' appears more than once (lines 2 and 4).")},
        {"button on two pages",
         "pages:\n  - id: a\n    buttons:\n      - id: b\n  - id: c\n    buttons:\n      - id: b\n",
         unsupported("The button ID 'b' appears more than once (lines 4 and 7).")},
        {"children before their page",
         "pages:\n  - id: p\n    buttons: []\n  - id: p\n    buttons:\n      - id: b\n      - id: b\n",
         unsupported("The button ID 'b' appears more than once (lines 6 and 7).")},
        {"block scalar on the line after its tag", "pages: []\nnote: !!str\n  |\n  x\n",
         unsupported("Could not read the block scalar at line 2.")},
        // A key written after YAML's '?' starts where the '?' does, not on the key's line: an
        // edit of the lines around it would split the two.
        {"explicit key on its own line after a button",
         "pages:\n  - id: p\n    buttons:\n      - id: b\n        label: B\n    ?    \n        label  icon\n",
         unsupported("A key of the page 'p' at line 7 is written as an explicit key (after the '?' at line 6); "
                     "write it as 'key: value' to edit it.")},
        {"explicit key after a comment", "pages:\n  - id: p\n    buttons: []\n    ? # the key\n      label\n    : x\n",
         unsupported("A key of the page 'p' at line 5 is written as an explicit key (after the '?' at line 4); "
                     "write it as 'key: value' to edit it.")},
        {"explicit key on its line", "pages:\n  - id: p\n    buttons:\n      - ? id\n        : b\n",
         unsupported("A key of the button 'b' at line 4 is written as an explicit key (after the '?' at line 4); "
                     "write it as 'key: value' to edit it.")},
        {"explicit top-level key", "?\n  version\n: 1\npages: []\n",
         unsupported("A top-level key at line 2 is written as an explicit key (after the '?' at line 1); "
                     "write it as 'key: value' to edit it.")},
    };
    for (const auto& refusal : refusals) {
        const auto index = Index::build(refusal.text);
        // The assertion ends the test at the first deck that is wrongly accepted, since error()
        // may not be read from a result that holds a value.
        ASSERT_FALSE(index.has_value()) << refusal.name;
        EXPECT_EQ(index.error(), refusal.error) << refusal.name << ": " << index.error().message;
    }
}

TEST(ConfigYAMLIndexTest, IndexesTheLayoutsTheEditorCanChange) {
    // A question mark in a value, a text block or a comment makes no key explicit.
    const Index questions = indexOf(
        "pages:\n  - id: p\n    label: why ?\n    buttons:\n      - id: b\n        prompt: |\n          ?\n"
        "        label: ?a\n        # ?\n        icon: x\n");
    // The "?" in the text block stands alone on its line and the one in the comment comes right
    // before the icon key, so both would look like explicit key marks to a plain search of the
    // text.
    expectInvariants(questions);
    EXPECT_NE(questions.item(EditItemKind::button, "b")->key("icon"), nullptr);
    // [] with spaces and a comment on the key line.
    const Index spaced = indexOf("pages: [ ]   # none yet\n");
    EXPECT_TRUE(spaced.pages().isEmptyFlow);
    // The new item goes below the key line, and the comment on that line does not shift it.
    EXPECT_EQ(spaced.pages().insertionLine(0), 1);
    // An element of a section's list that carries "group" is a button.
    const Index nested = indexOf(
        "pages:\n  - id: p\n    buttons:\n      - group:\n          id: s\n          buttons:\n"
        "            - id: inner\n              group: {id: x}\n");
    expectInvariants(nested);
    // A group makes a section only directly in a page's list. Sections are not nested, so inner
    // stays a button and x is never entered as a section.
    EXPECT_NE(nested.item(EditItemKind::button, "inner"), nullptr);
    EXPECT_EQ(nested.item(EditItemKind::section, "x"), nullptr);
    // A flow group inside a block element makes a flow section without a list; a section may
    // share its id with a button.
    const Index flowGroup =
        indexOf("pages:\n  - id: p\n    buttons:\n      - group: {id: s, buttons: []}\n      - id: s\n");
    expectInvariants(flowGroup);
    EXPECT_TRUE(flowGroup.item(EditItemKind::section, "s")->isFlow);
    // The column is that of the brace: the dash is at 6, "group:" starts at 8 and takes six
    // characters, and after a space the "{" stands at 15.
    EXPECT_EQ(flowGroup.item(EditItemKind::section, "s")->keyColumn, 15);
    // Ids need to be unique within their kind only, so the button s and the section s do not
    // clash.
    EXPECT_NE(flowGroup.item(EditItemKind::button, "s"), nullptr);
    // A number is an id like any other text.
    EXPECT_NE(indexOf("pages:\n  - id: 7\n    buttons: []\n").item(EditItemKind::page, "7"), nullptr);
    // Several spaces between the dash and the first key.
    EXPECT_EQ(indexOf("pages:\n  -    id: p\n       buttons: []\n").item(EditItemKind::page, "p")->keyColumn, 7);
    // Anchors and tags before a list, a mapping, a text block or a quoted text: the texts keep
    // their inner lines, and an item's keys line up with its first key.
    const Index tagged = indexOf(
        "pages: !!seq\n- id: p\n  buttons:\n    - &b\n      id: b\n      prompt: &p !!str |\n        # text\n"
        "      label: !!str 'x\n\n        # text'\n      icon: star\n");
    expectInvariants(tagged);
    const Item& anchored = *tagged.item(EditItemKind::button, "b");
    // The dash line holds just the anchor &b and the keys start on the line below. The column
    // comes from the first key, not from what follows the dash; a bare dash with its keys below is
    // refused instead.
    EXPECT_EQ(anchored.keyColumn, 6);
    EXPECT_EQ(anchored.key("prompt")->range, (LineRange{5, 7}));
    EXPECT_EQ(anchored.key("label")->range, (LineRange{7, 10}));
    // A document end marker ends the last key's region.
    const Index ended = indexOf("pages:\n  - id: p\n    buttons: []\n...\n# after\n");
    EXPECT_EQ(ended.topLevelKey("pages")->range, (LineRange{0, 3}));
}

TEST(ConfigYAMLIndexTest, RefusesAliasesAndSecondDocumentsFromFixtures) {
    const auto aliased = Index::build(indexFixture("aliases.yaml"));
    ASSERT_FALSE(aliased.has_value());
    // An alias takes its content from somewhere else in the text, so an item written as one has no
    // lines of its own to edit.
    EXPECT_EQ(aliased.error(), unsupported("The pages list (line 1) has items that share a line or use aliases."));

    const std::string twoDocuments = indexFixture("two_documents.yaml");
    const auto parsed = yaml::parse(twoDocuments);
    ASSERT_FALSE(parsed.has_value());
    const auto index = Index::build(twoDocuments);
    ASSERT_FALSE(index.has_value());
    // The index passes the parser's description on as its own message, so the user sees the
    // parser's reason.
    EXPECT_EQ(index.error(), unparseable(parsed.error().describe()));
}

TEST(ConfigYAMLIndexTest, RecordsTheAliasesThatReadEachItemKeyAndList) {
    const Index merged = indexOf(editor_test::layoutFixture("merge_keys.yaml"));
    // The merge at line 13 reads the whole of b1, and a2 reads outside itself there.
    EXPECT_EQ(merged.item(EditItemKind::button, "b1")->sharing, (Item::Sharing{12, 12, std::nullopt}));
    EXPECT_EQ(merged.item(EditItemKind::button, "a2")->sharing, (Item::Sharing{std::nullopt, std::nullopt, 12}));
    EXPECT_EQ(merged.item(EditItemKind::button, "plain")->sharing, Item::Sharing{});
    EXPECT_EQ(merged.item(EditItemKind::page, "home")->sharing, Item::Sharing{});
    // The anchor is on the button's mapping and not on its label, so the item is marked as read
    // and the key is not.
    EXPECT_EQ(merged.item(EditItemKind::button, "b1")->key("label")->readAt, std::nullopt);
    EXPECT_EQ(merged.collection(Parent::page("home"))->readAt, std::nullopt);

    const Index scalar = indexOf(editor_test::layoutFixture("scalar_anchor.yaml"));
    EXPECT_EQ(scalar.item(EditItemKind::button, "deploy")->key("label")->readAt, 11);
    EXPECT_EQ(scalar.item(EditItemKind::button, "deploy")->key("icon")->readAt, std::nullopt);
    // Only the label's value is anchored. The second value is set because something inside the
    // button is read elsewhere, while the first stays empty because the button as a whole is not.
    EXPECT_EQ(scalar.item(EditItemKind::button, "deploy")->sharing, (Item::Sharing{std::nullopt, 11, std::nullopt}));
    EXPECT_EQ(scalar.item(EditItemKind::button, "again")->sharing, (Item::Sharing{std::nullopt, std::nullopt, 11}));
    // The page holds both ends of the alias.
    EXPECT_EQ(scalar.item(EditItemKind::page, "home")->sharing, Item::Sharing{});

    const Index settings = indexOf("dock: &d\n  showLabels: true\nspaces:\n  <<: *d\npages: []\n");
    // One merge blocks both blocks, for different reasons: changing dock would also change spaces,
    // and spaces holds keys that are not written in its own lines.
    EXPECT_EQ(*settings.mapping({"dock"}),
              (Mapping{0, 0,
                       Mapping::Unsupported{"The 'dock' settings (line 1) are shared with line 4 through an "
                                            "anchor; change them in buttons.yaml on your computer."}}));
    EXPECT_EQ(*settings.mapping({"spaces"}),
              (Mapping{2, 0,
                       Mapping::Unsupported{"The 'spaces' settings (line 3) take keys from elsewhere through "
                                            "'<<'; change them in buttons.yaml on your computer."}}));
}

TEST(ConfigYAMLIndexTest, RefusesNodesWithoutAPlaceInTheText) {
    yaml::DocumentBuilder emptyBuilder;
    const auto empty = emptyBuilder.finish(emptyBuilder.mapping({}));
    // The text alone would be accepted. The refusal comes from the root passed with it, which was
    // built in memory and so has no positions to match against the text.
    EXPECT_EQ(Index::build("pages: []\n", empty->root()).error(),
              unsupported("The top-level mapping has no position in the text."));

    yaml::DocumentBuilder builder;
    const auto built = builder.finish(builder.mapping({{builder.scalar("pages"), builder.sequence({})}}));
    // Here too the mapping has no position, but it has a key, and the message is about the key.
    EXPECT_EQ(Index::build("pages: []\n", built->root()).error(), unsupported("A key has no position in the text."));
}

// Nodes that follow a lone CR, NEL, LS or PS inside a value land on the same text lines and
// columns as when the value holds an ordinary character there.
TEST(ConfigYAMLIndexTest, AgreesWithTheYAMLLayerOnEveryLineBreakKind) {
    const std::string deck = indexFixture("comments.yaml");
    // The hyphen takes the place of the break, so the two decks differ by a single character
    // inside one quoted value.
    const Index plain = indexOf(replaced(deck, "label: One", "label: \"O-ne\""));
    // These are the carriage return, U+0085, U+2028 and U+2029, the last three in UTF-8. YAML
    // parsers may count them as line breaks, but the index must not start a new text line at them.
    for (const std::string lineBreak : {"\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        for (const std::string lineEnding : {"\n", "\r\n"}) {
            const std::string text =
                withLineEnding(replaced(deck, "label: One", "label: \"O" + lineBreak + "ne\""), lineEnding);
            const Index index = indexOf(text);
            // Whole structures are compared, so one line or column that is off in any item, key,
            // list or setting fails the test.
            EXPECT_EQ(index.topLevelKeys(), plain.topLevelKeys());
            EXPECT_EQ(index.collections(), plain.collections());
            EXPECT_EQ(index.mappings(), plain.mappings());
        }
    }
}

TEST(ConfigYAMLIndexTest, ColumnsOnTheFirstLineDoNotCountAByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    const Index emptyPages = indexOf(bom + "pages: []\n");
    EXPECT_TRUE(emptyPages.pages().isEmptyFlow);
    // The stored line keeps the mark, so the text can be written back unchanged, while the line
    // body leaves it out so that columns start at the first visible character.
    EXPECT_EQ(emptyPages.line(0), bom + "pages: []");
    EXPECT_EQ(emptyPages.lineBody(0), "pages: []");

    EXPECT_EQ(Index::build(bom + "{pages: []}\n").error(),
              unsupported("The top-level mapping is written in flow style."));

    // The comment on the marked line belongs to the first key as it would without the mark.
    const Index commented = indexOf(bom + "# head\r\nversion: 1\r\npages: []\r\n");
    EXPECT_EQ(commented.topLevelKey("version")->ownedRange, (LineRange{0, 2}));
    // The line ending is given as what stands before the line feed, so CRLF is "\r" and LF is an
    // empty string.
    EXPECT_EQ(IndexedText::lineEndingOf(commented), "\r");

    const Index settings = indexOf(bom + "dock: {}\npages: []\n");
    // The key is at column 0, as it would be without the mark.
    EXPECT_EQ(*settings.mapping({"dock"}), (Mapping{0, 0, Mapping::EmptyFlow{}}));
}

TEST(ConfigYAMLIndexTest, IndexedTextTakesItsLineEndingFromTheFirstLine) {
    struct Case {
        std::string text;
        std::string lineEnding;
    };
    const Case cases[] = {
        {"pages: []\r\n", "\r"},
        {"pages: []\r", ""},  // a single line decides nothing
        {"pages: []\n", ""},
        {"version: 1\npages: []\r\n", ""},  // only the first line counts
        {"version: 1\r\npages: []", "\r"},
    };
    for (const auto& c : cases) {
        auto text = IndexedText::make(c.text);
        ASSERT_TRUE(text.has_value()) << text.error().describe();
        EXPECT_EQ(text->lineEnding, c.lineEnding) << c.text;
        // Splitting into lines and joining them again must lose nothing, including a missing final
        // line break or a lone carriage return at the end.
        EXPECT_EQ(text->text(), c.text);
    }

    const std::string deck = "pages:\r\n  - id: p\r\n    buttons: []\r\n";
    const auto document = yaml::parse(deck);
    ASSERT_TRUE(document.has_value());
    const auto fromRoot = IndexedText::make(deck, (*document)->root());
    ASSERT_TRUE(fromRoot.has_value());
    EXPECT_EQ(fromRoot->index.item(EditItemKind::page, "p")->range, (LineRange{1, 3}));
    const IndexedText fromIndex(fromRoot->index);
    // The line ending is worked out again from the index alone, without the original string.
    EXPECT_EQ(fromIndex.lineEnding, "\r");
    // A deck that cannot be indexed gives the error of the index build, unchanged.
    EXPECT_EQ(IndexedText::make("pages: 1\n").error(), unparseable("The deck's pages (line 1) are not a list."));
}

TEST(ConfigYAMLIndexTest, ErrorsDescribeThemselvesForTheUser) {
    EXPECT_EQ(unparseable("The document is empty.").describe(),
              "The deck could not be read for editing: The document is empty.");
    EXPECT_EQ(unsupported("The top-level mapping is written in flow style.").describe(),
              "The deck uses a layout the editor cannot change: The top-level mapping is written in flow style.");
    // The kind is part of the comparison, so two errors with the same message are still different.
    EXPECT_NE(unparseable("x"), unsupported("x"));
}

}  // namespace
}  // namespace corvane
