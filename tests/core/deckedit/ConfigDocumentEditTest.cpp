/*
 * Checks what the kinds of document edit say they do to a decoded deck, with no YAML text
 * involved. An edit's intendedEffect takes a deck and returns the changed one, so a list of edits
 * is applied by passing each result on to the next, and the order of the list matters.
 */
#include "core/deckedit/ConfigDocumentEdit.h"

#include "core/model/Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

ConfigPage chromePage(std::string id, std::optional<PageChrome> chrome = std::nullopt) {
    ConfigPage page;
    page.id = std::move(id);
    // Reads page.id rather than id, which has been moved from by now.
    page.label = "Label of " + page.id;
    page.chrome = std::move(chrome);
    return page;
}

Config deckWithPages(std::vector<ConfigPage> pages) {
    Config deck;
    deck.pages = std::move(pages);
    return deck;
}

Config expectedDeck(const std::vector<ConfigDocumentEdit>& edits, Config deck) {
    for (const ConfigDocumentEdit& edit : edits) deck = edit.intendedEffect(std::move(deck));
    return deck;
}

TEST(ConfigDocumentEditTest, PhoneOperationsLeaveTheDeckToTheApplier) {
    const Config deck = deckWithPages({chromePage("main")});
    const ConfigDocumentEdit edit = ConfigDocumentEdit::client(EditOperation::delete_({EditItemKind::page, "main"}));
    EXPECT_EQ(edit.kind(), ConfigDocumentEdit::Kind::client);
    // A client edit states no change of its own, even though this one deletes the only page.
    EXPECT_EQ(edit.intendedEffect(deck), deck);
}

TEST(ConfigDocumentEditTest, PageChromeChangesOnlyTheChromeOfTheFirstPageWithThatId) {
    // Two pages share the id "tools". Only index 1 may change; index 2 keeps its false. Ids are
    // matched with case, so "Main" finds nothing, and an id that is not found leaves the deck as
    // it is.
    const Config deck =
        deckWithPages({chromePage("main", PageChrome(true)), chromePage("tools", PageChrome{SectionType::dock}),
                       chromePage("tools", PageChrome(false))});
    const PageChrome rows{SectionType::dock, SectionType::tabs};

    EXPECT_EQ(ConfigDocumentEdit::setPageChrome("missing", rows).intendedEffect(deck), deck);
    EXPECT_EQ(ConfigDocumentEdit::setPageChrome("Main", rows).intendedEffect(deck), deck);

    Config expected = deck;
    expected.pages[1].chrome = rows;
    EXPECT_EQ(ConfigDocumentEdit::setPageChrome("tools", rows).intendedEffect(deck), expected);
}

TEST(ConfigDocumentEditTest, BlockEffectsApplyInEditOrder) {
    const Config deck = deckWithPages({chromePage("main", PageChrome(true))});
    // The stated effect comes from the effect function and not from value. It may reach beyond its
    // own block: here it also sets sectionOrder.
    TopLevelBlockInsert insert{.key = "dock",
                               .value = JSONValue(JSONObject{{"position", JSONValue("top")}}),
                               .afterLastOf = {"dock", "tabs", "vscode", "spaces"},
                               .elseBefore = "pages",
                               .effect = [](Config config) {
                                   config.dock = DockConfig::defaultValue();
                                   config.sectionOrder = std::vector<SectionType>{SectionType::dock};
                                   return config;
                               }};
    ChromeRowSettingsChange change{.kind = SectionType::dock,
                                   .fields = {{"showLabels", EditFieldValue::boolean(false)}},
                                   .effect = [](Config config) {
                                       // Without this check, running the change on a deck with no
                                       // dock would reach into a value that is not there.
                                       if (config.dock) config.dock->showLabels = false;
                                       return config;
                                   }};
    const std::vector<ConfigDocumentEdit> edits{
        ConfigDocumentEdit::insertTopLevelBlock(std::move(insert)),
        ConfigDocumentEdit::setPageChrome("main", PageChrome{SectionType::dock}),
        ConfigDocumentEdit::setChromeRowSettings(std::move(change)),
    };

    Config expected = deck;
    expected.dock = DockConfig::defaultValue();
    expected.dock->showLabels = false;
    expected.sectionOrder = std::vector<SectionType>{SectionType::dock};
    expected.pages[0].chrome = PageChrome{SectionType::dock};
    EXPECT_EQ(expectedDeck(edits, deck), expected);
    // The settings change only sees the block because the insert came first.
    EXPECT_EQ(expectedDeck({edits[2]}, deck), deck);
}

TEST(ConfigDocumentEditTest, AnEditWithoutAnEffectStatesNoChange) {
    const Config deck = deckWithPages({chromePage("main")});
    // Neither edit has an effect set, so intendedEffect must return the deck and not call an empty
    // function.
    EXPECT_EQ(ConfigDocumentEdit::insertTopLevelBlock({.key = "vscode"}).intendedEffect(deck), deck);
    EXPECT_EQ(ConfigDocumentEdit::setChromeRowSettings({}).intendedEffect(deck), deck);
}

}  // namespace
}  // namespace corvane
