/*
 * Checks how a batch that makes pages show chrome rows is widened with the deck blocks those rows
 * need. Operations and a decoded deck go in, and block inserts, page pins and section order
 * entries come out. Some tests inspect those edits directly, while others carry them through to
 * the final YAML and compare the whole text. The rest cover the pieces underneath: which kinds are
 * missing, how a section order entry is written, and whether a default block reads back as the
 * effect it states.
 */
#include "EditorTestSupport.h"

#include "core/codec/JSONText.h"
#include "core/deckedit/ChromeRowProvisioner.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;

// The pages cover three chrome states: home has true, work has no chrome key, and quiet has false.
// Dock is the only row with a block, so tabs, vscode and spaces are the kinds that can be missing.
const std::string deckText =
    "version: 1\n"
    "grid:\n"
    "  columns: 4\n"
    "# The Dock row\n"
    "dock:\n"
    "  showLabels: false\n"
    "\n"
    "# Pages\n"
    "pages:\n"
    "  - id: home\n"
    "    chrome: true\n"
    "    buttons: []\n"
    "  - id: work\n"
    "    buttons: []\n"
    "  - id: quiet\n"
    "    chrome: false\n"
    "    buttons: []\n";

EditOperation showRows(std::string pageId, std::vector<std::string> rows) {
    return EditOperation::update(page(std::move(pageId)), {{"chrome", EditFieldValue::strings(std::move(rows))}});
}

// A failed expansion is recorded but does not stop the test, and the caller gets an empty list.
// Tests that expect no edits therefore still fail when the expansion itself fails.
std::vector<ConfigDocumentEdit> expansions(const std::vector<EditOperation>& operations, const Config& deck) {
    auto edits = ChromeRowProvisioner().expansions(operations, deck);
    EXPECT_TRUE(edits.has_value());
    return edits ? *edits : std::vector<ConfigDocumentEdit>{};
}

std::vector<std::string> insertedKeys(const std::vector<ConfigDocumentEdit>& edits) {
    std::vector<std::string> keys;
    for (const ConfigDocumentEdit& edit : edits) {
        if (const TopLevelBlockInsert* insert = edit.topLevelBlock()) keys.push_back(insert->key);
    }
    return keys;
}

TEST(ChromeRowProvisionerTest, AddsTheMissingBlockAndPinsPagesThatShowEveryRow) {
    const Config deck = decodedDeck(deckText);
    const auto edits = expansions({showRows("work", {"tabs"})}, deck);

    // The count of two shows that work gets no pin, as the batch already sets its chrome, and that
    // quiet, with chrome false, gets none either.
    ASSERT_EQ(edits.size(), 2u);
    const TopLevelBlockInsert* insert = edits[0].topLevelBlock();
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->key, "tabs");
    EXPECT_EQ(coding_test::jsonText(insert->value), R"({"safari":{"fullTitles":false,"title":false}})");
    // The new block goes after the last of these keys that the deck has. Here that is dock, so
    // tabs lands right below it; pages is the fallback when none of them exists.
    EXPECT_EQ(insert->afterLastOf, (std::vector<std::string>{"dock", "tabs", "vscode", "spaces"}));
    EXPECT_EQ(insert->elseBefore, "pages");

    // Only "home" has chrome true; it keeps the one row it showed before.
    const auto* pinned = edits[1].pageChrome();
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->pageId, "home");
    EXPECT_EQ(pinned->chrome, PageChrome{SectionType::dock});
}

TEST(ChromeRowProvisionerTest, TheEditedTextMeansTheStatedEffects) {
    const ChromeRowProvisioner provisioner;
    const std::string result = expandedAndVerified(deckText, {showRows("work", {"tabs", "vscode"})}, {&provisioner});
    // Both blocks land after the last line of dock and before the blank line, so the Pages comment
    // stays with the pages. Home changes from true to [dock], because true would now make it show
    // tabs and vscode as well.
    EXPECT_EQ(result,
              "version: 1\n"
              "grid:\n"
              "  columns: 4\n"
              "# The Dock row\n"
              "dock:\n"
              "  showLabels: false\n"
              "tabs:\n"
              "  safari:\n"
              "    fullTitles: false\n"
              "    title: false\n"
              "vscode: {}\n"
              "\n"
              "# Pages\n"
              "pages:\n"
              "  - id: home\n"
              "    chrome: [dock]\n"
              "    buttons: []\n"
              "  - id: work\n"
              "    chrome: [tabs, vscode]\n"
              "    buttons: []\n"
              "  - id: quiet\n"
              "    chrome: false\n"
              "    buttons: []\n");
}

TEST(ChromeRowProvisionerTest, BlocksGoBeforePagesWhenTheDeckHasNoRowBlock) {
    const std::string text = "version: 1\ngrid:\n  columns: 4\npages:\n  - id: home\n    buttons: []\n";
    const ChromeRowProvisioner provisioner;
    // No row block exists to follow, so the new ones go right before pages. The blocks come in row
    // order, dock then spaces, while the page's list keeps the order of the request, spaces then
    // dock.
    EXPECT_EQ(expandedAndVerified(text, {showRows("home", {"spaces", "dock"})}, {&provisioner}),
              "version: 1\ngrid:\n  columns: 4\n"
              "dock:\n  position: top\n  showLabels: true\n"
              "spaces: {}\n"
              "pages:\n  - id: home\n    chrome: [spaces, dock]\n    buttons: []\n");
}

TEST(ChromeRowProvisionerTest, BatchesThatNeedNoBlockYieldNoEdits) {
    const Config deck = decodedDeck(deckText);
    struct Case {
        const char* name;
        std::vector<EditOperation> operations;
    };
    // Setting chrome to true names no particular row, so no block is missing for it. The refused
    // batch must also be a successful expansion with an empty list, because the helper checks
    // has_value().
    const std::vector<Case> cases = {
        {"row whose block exists", {showRows("work", {"dock"})}},
        {"flag true", {EditOperation::update(page("work"), {{"chrome", EditFieldValue::boolean(true)}})}},
        {"unrelated change", {EditOperation::update(page("work"), {{"label", EditFieldValue::text("Work")}})}},
        // The applier refuses the batch; the checked write then refuses it with that rejection.
        {"refused batch", {showRows("work", {"tabs"}), EditOperation::delete_(page("missing"))}},
    };
    for (const Case& c : cases) EXPECT_TRUE(expansions(c.operations, deck).empty()) << c.name;
}

// A batch that touches no page leaves the rows the pages list as they are: it brings a block only
// when a page already lists a row whose block is missing.
TEST(ChromeRowProvisionerTest, ABatchWithoutPageEditsAddsOnlyBlocksThePagesAlreadyLack) {
    // The replaced lengths must match the text found: the two lines for work are 13 and 16
    // characters with their line breaks, 29 together, and "chrome: false" below is 13.
    std::string withButton = deckText;
    withButton.replace(withButton.find("  - id: work\n    buttons: []\n"), 29,
                       "  - id: work\n    buttons:\n      - id: b\n        label: B\n");
    const EditOperation relabel = EditOperation::update(button("b"), {{"label", EditFieldValue::text("C")}});
    EXPECT_TRUE(expansions({relabel}, decodedDeck(withButton)).empty());
    std::string listsTabs = withButton;
    listsTabs.replace(listsTabs.find("chrome: false"), 13, "chrome: [tabs]");
    EXPECT_EQ(insertedKeys(expansions({relabel}, decodedDeck(listsTabs))), std::vector<std::string>{"tabs"});
}

TEST(ChromeRowProvisionerTest, MissingKindsComeInRowOrderFromListedRowsOnly) {
    Config deck = decodedDeck(deckText);
    deck.pages[0].chrome = PageChrome(true);
    deck.pages[1].chrome = PageChrome{SectionType::spaces, SectionType::dock, SectionType::tabs};
    deck.pages[2].chrome = PageChrome{SectionType::vscode};
    // Home's true names no row and adds nothing. Work lists spaces, dock and tabs, quiet lists
    // vscode, and dock already has its block, so three kinds remain.
    EXPECT_EQ(ChromeRowProvisioner::missingKinds(deck.pages, deck),
              (std::vector<SectionType>{SectionType::tabs, SectionType::vscode, SectionType::spaces}));

    // A deck that already lists a row without its block gets the block with any next batch.
    EXPECT_EQ(
        insertedKeys(expansions({EditOperation::update(page("home"), {{"label", EditFieldValue::text("H")}})}, deck)),
        (std::vector<std::string>{"tabs", "vscode", "spaces"}));
}

// A deck with its own section order shows only the rows it lists: the new row joins it right
// before "buttons" (or at its end), written the way the list is written; pinned rows follow it.
TEST(ChromeRowProvisionerTest, ADeckSectionOrderGainsTheRowAndOrdersThePinnedRows) {
    struct Case {
        const char* name;
        std::string order;
        std::string expectedOrder;
        const char* pinned;
    };
    // The pinned value is what home showed before the edit: rows that the order lists and that
    // have a block. With [dock], spaces has a block but is not listed, so the pin is [dock]. With
    // [tabs, dock], tabs is listed but has no block yet, so the pin is again [dock].
    const std::vector<Case> cases = {
        {"flow before buttons", "sectionOrder: [spaces, dock, buttons] # mine\n",
         "sectionOrder: [spaces, dock, tabs, buttons] # mine\n", "[spaces, dock]"},
        {"flow appended", "sectionOrder: [dock]\n", "sectionOrder: [dock, tabs]\n", "[dock]"},
        {"flow empty", "sectionOrder: []\n", "sectionOrder: [tabs]\n", "[]"},
        {"block before buttons", "sectionOrder:\n  - dock\n  # the page's own\n  - buttons\n",
         "sectionOrder:\n  - dock\n  # the page's own\n  - tabs\n  - buttons\n", "[dock]"},
        {"block appended", "sectionOrder:\n- spaces\n- 'dock'\n", "sectionOrder:\n- spaces\n- 'dock'\n- tabs\n",
         "[spaces, dock]"},
        {"already listed", "sectionOrder: [tabs, dock]\n", "sectionOrder: [tabs, dock]\n", "[dock]"},
    };
    const ChromeRowProvisioner provisioner;
    for (const Case& c : cases) {
        for (const std::string lineEnding : {"\n", "\r\n"}) {
            const std::string head = "version: 1\ngrid:\n  columns: 4\ndock: {}\nspaces: {}\n";
            const std::string pages =
                "pages:\n  - id: home\n    chrome: true\n    buttons: []\n  - id: work\n    buttons: []\n";
            const std::string text = withLineEnding(head + c.order + pages, lineEnding);
            const std::string expected =
                withLineEnding(head + "tabs:\n  safari:\n    fullTitles: false\n    title: false\n" + c.expectedOrder +
                                   "pages:\n  - id: home\n    chrome: " + c.pinned +
                                   "\n    buttons: []\n  - id: work\n" + "    chrome: [tabs]\n    buttons: []\n",
                               lineEnding);
            EXPECT_EQ(expandedAndVerified(text, {showRows("work", {"tabs"})}, {&provisioner}), expected) << c.name;
        }
    }
}

TEST(ChromeRowProvisionerTest, AnEntryAfterAnUnterminatedLastLineTakesTheDeckLineEnding) {
    // The last line has no line break, so a CRLF must be added before the new entry, and the
    // result again ends without a break.
    const std::string text = "version: 1\r\ngrid:\r\n  columns: 4\r\npages: []\r\nsectionOrder:\r\n  - dock";
    EXPECT_EQ(editedText(text, {ConfigDocumentEdit::addSectionOrderEntry(SectionType::vscode)}),
              "version: 1\r\ngrid:\r\n  columns: 4\r\npages: []\r\nsectionOrder:\r\n  - dock\r\n  - vscode");
    // Without a section order of its own the deck already shows every row.
    const std::string noOrder = "version: 1\ngrid:\n  columns: 4\npages: []\n";
    // Adding an entry here would create an order that lists only vscode and so hide the other
    // rows. The text and the stated effect both stay as they were.
    EXPECT_EQ(editedText(noOrder, {ConfigDocumentEdit::addSectionOrderEntry(SectionType::vscode)}), noOrder);
    EXPECT_FALSE(ConfigDocumentEdit::addSectionOrderEntry(SectionType::vscode)
                     .intendedEffect(decodedDeck(noOrder))
                     .sectionOrder.has_value());
}

// A default block is described twice, as a JSON value for the text and as an effect on the decoded
// deck. Writing it, decoding it and comparing whole decks shows when the two drift apart.
TEST(ChromeRowProvisionerTest, DefaultBlocksDecodeToTheirEffect) {
    for (SectionType kind : {SectionType::dock, SectionType::tabs, SectionType::vscode, SectionType::spaces}) {
        const TopLevelBlockInsert insert = ChromeRowProvisioner::sectionInsert(kind);
        const std::string text = "version: 1\ngrid:\n  columns: 4\npages: []\n";
        const std::string edited = editedText(text, {ConfigDocumentEdit::insertTopLevelBlock(insert)});
        EXPECT_TRUE(decodedDeck(edited) == insert.effect(decodedDeck(text))) << edited;
    }
}

}  // namespace
}  // namespace corvane
