/*
 * Checks the ready-made items offered for insertion: a button for an action, an empty section or
 * page, a launch button from a dock app and a switch button from a browser tab. A template draws
 * its id from the generator passed in; FixedGenerator makes the id predictable and counts the
 * draws. Comparing the JSON text also shows that no further members are written.
 */
#include "core/editing/EditItemID.h"
#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/NewItemTemplates.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace corvane {
namespace {

using edit_test::FixedGenerator;
using edit_test::jsonText;

TEST(NewItemTemplates, ButtonsCarryTheActionsNameAndSymbolOnly) {
    // One number serves repeated draws, so the id stays button-00000001 while draws rises by one
    // per button.
    FixedGenerator generator{{0x1u}};
    EXPECT_EQ(jsonText(NewItemTemplates::button(ButtonAction::inject, std::nullopt, generator)),
              R"({"id":"button-00000001","label":"Inject","icon":"text.cursor","action":"inject"})");
    EXPECT_EQ(jsonText(NewItemTemplates::button(ButtonAction::restApi, "#FF9500", generator)),
              R"({"id":"button-00000001","label":"REST API","icon":"network","color":"#FF9500","action":"restApi"})");
    EXPECT_EQ(jsonText(NewItemTemplates::button(ButtonAction::cycle, std::nullopt, generator)),
              R"({"id":"button-00000001","label":"Cycle","icon":")" + std::string(editingSymbol(ButtonAction::cycle)) +
                  R"(","action":"cycle","states":[{"label":"State 1"},{"label":"State 2"}]})");
    EXPECT_EQ(generator.draws, 3u);

    // An action added to the list is covered without further change, and the first expectation
    // requires that it starts without states unless it is cycle.
    for (ButtonAction action : NewItemTemplates::v1EditableActions) {
        ButtonConfig made = NewItemTemplates::button(action, std::nullopt, generator);
        EXPECT_EQ(made.states.has_value(), action == ButtonAction::cycle) << codec::rawText(action);
        EXPECT_EQ(made.resolvedAction(), action);
        EXPECT_TRUE(EditItemID::isWellFormed(made.id, EditItemKind::button));
    }
}

// A set holds distinct actions, so a size equal to the number of enum cases means that none is
// missing.
TEST(NewItemTemplates, TheEditorOffersEveryActionOnce) {
    std::set<ButtonAction> offered(NewItemTemplates::v1EditableActions.begin(),
                                   NewItemTemplates::v1EditableActions.end());
    EXPECT_EQ(offered.size(), codec::allCases<ButtonAction>().size());
    EXPECT_EQ(NewItemTemplates::v1EditableActions.front(), ButtonAction::inject);
    EXPECT_EQ(NewItemTemplates::v1EditableActions.back(), ButtonAction::forgetPin);
}

TEST(NewItemTemplates, SectionsAndPagesStartEmpty) {
    // One number per draw: the first goes to the section and the second to the page, padded to
    // eight hex digits, so 0x2 gives 00000002.
    FixedGenerator generator{{0xabcdef01u, 0x2u, 0x3u}};
    EXPECT_EQ(jsonText(NewItemTemplates::section(generator)),
              R"({"id":"section-abcdef01","label":"New Section","buttons":[]})");
    EXPECT_EQ(jsonText(NewItemTemplates::page(0, generator)),
              R"({"id":"page-00000002","label":"Page 1","buttons":[]})");
    // The argument counts from zero and the label from one, so 4 gives Page 5.
    EXPECT_EQ(NewItemTemplates::page(4, generator).label, "Page 5");
}

TEST(NewItemTemplates, DockAppsBecomeLaunchButtonsButFoldersDoNot) {
    DockApp folder{.id = "/Users/me/Downloads",
                   .label = "Downloads",
                   .bundleId = "/Users/me/Downloads",
                   .folderPath = "/Users/me/Downloads"};
    FixedGenerator generator{{0x5u}};
    EXPECT_FALSE(NewItemTemplates::launchApp(folder, generator));
    // A folder must be turned down before an id is drawn, so the count is still 0.
    EXPECT_EQ(generator.draws, 0u);

    // The icon data must not reach the button, because an insert that carries an app icon is
    // refused as read-only.
    DockApp app{.id = "com.apple.Safari", .label = "Safari", .bundleId = "com.apple.Safari", .iconData = "aWNvbg=="};
    auto made = NewItemTemplates::launchApp(app, generator);
    ASSERT_TRUE(made);
    EXPECT_EQ(jsonText(*made), R"({"id":"button-00000005","label":"Safari","icon":"arrow.up.forward.app",)"
                               R"("action":"launchApp","bundleId":"com.apple.Safari"})");
}

// The title is used as it stands, outer spaces included. Only a title that is empty or all white
// space is replaced, by the site name from the tab's url without its www prefix.
TEST(NewItemTemplates, TabsBecomeSwitchButtonsLabelledByTitleOrSite) {
    FixedGenerator generator{{0x7u}};
    BrowserTab tab{.id = "safari-1-1", .url = "https://www.example.com/docs", .title = "  Docs  "};
    ButtonConfig titled = NewItemTemplates::switchTab(tab, generator);
    EXPECT_EQ(titled.label, "  Docs  ");
    EXPECT_EQ(titled.url, tab.url);
    EXPECT_EQ(titled.icon, "safari");
    EXPECT_EQ(titled.action, "switchTab");

    for (std::string blank : {"", " \n\t"}) {
        tab.title = blank;
        EXPECT_EQ(NewItemTemplates::switchTab(tab, generator).label, "example.com");
    }
    EXPECT_EQ(generator.draws, 3u);
}

}  // namespace
}  // namespace corvane
