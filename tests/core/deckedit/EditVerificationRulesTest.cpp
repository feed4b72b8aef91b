/*
 * Checks when a batch of edit operations is refused for its new ids, its deletions and chain
 * steps, or its page visibility, and which item and sentence the refusal names. Small builders
 * make decks and single operations. For deletions and visibility, the batch first runs through
 * EditOperationApplier, and the rule then gets the operations, the deck before them and the pages
 * after them. The id rule works without applied pages, on the ids collected from the inserts. An
 * accepted batch answers nullopt. Many tests share the office deck, so its ids, labels and the
 * chain that runs Mail are relied on throughout.
 */
#include "core/deckedit/ConfigDeletionRules.h"
#include "core/deckedit/ConfigItemIDRules.h"
#include "core/deckedit/ConfigVisibilityRules.h"
#include "core/editing/EditOperationApplier.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::codeText;

// ---- Building decks and batches

ButtonConfig labelled(ButtonConfig item, std::string label) {
    item.label = std::move(label);
    return item;
}

ButtonGroup labelled(ButtonGroup item, std::string label) {
    item.label = std::move(label);
    return item;
}

ConfigPage labelled(ConfigPage item, std::string label) {
    item.label = std::move(label);
    return item;
}

ConfigPage hidden(ConfigPage item) {
    item.visible = false;
    return item;
}

// The step list is created even when no ids are given, so the result is a chain with an empty list
// and not a button whose steps are unset.
ButtonConfig chain(std::string id, std::string label, const std::vector<std::string>& stepIDs) {
    ButtonConfig chainButton = labelled(edit_test::button(std::move(id), "chain"), std::move(label));
    chainButton.steps.emplace();
    for (const std::string& stepID : stepIDs) chainButton.steps.owned().push_back(ChainStep{stepID, std::nullopt});
    return chainButton;
}

// The page is stored whatever the behavior is, which lets a menu item carry a page id that it
// doesn't open.
NavItem navItem(std::string id, NavBehavior behavior, std::optional<std::string> pageId) {
    NavItem item;
    item.id = std::move(id);
    item.label = item.id;
    item.behavior = behavior;
    item.page = std::move(pageId);
    return item;
}

Config deckOf(std::vector<ConfigPage> pages, std::vector<NavItem> navItems = {}) {
    Config deck;
    deck.pages = std::move(pages);
    // Without items the deck gets no navigation bar at all, rather than an empty one. The chain
    // and last page tests use such decks, so that no navigation refusal can come first.
    if (!navItems.empty()) deck.nav = NavConfig{std::move(navItems), std::nullopt, std::nullopt};
    return deck;
}

// Home holds the section Tools (Mail, notes) and an unlabelled button; Work holds the chain
// Morning, which runs Mail.
std::vector<ConfigPage> officePages() {
    return {
        labelled(
            edit_test::page("home", {labelled(edit_test::group("tools", {labelled(edit_test::button("mail"), "Mail"),
                                                                         edit_test::button("notes")}),
                                              "Tools"),
                                     labelled(edit_test::button("lone"), "")}),
            "Home"),
        labelled(edit_test::page("work", {chain("morning", "Morning", {"mail"})}), "Work"),
    };
}

// The navigation bar opens Home; its menu item carries a "page" but opens no page.
Config officeWithNavigation() {
    // "work" is set here on purpose: deleting or hiding Work must still pass, which shows that the
    // rules look at the behavior and not just at the page id.
    NavItem menu = navItem("nav-more", NavBehavior::menu, "work");
    NavMenuItem menuEntry;
    menuEntry.id = "menu-settings";
    menuEntry.label = "Settings";
    menu.menu = std::vector<NavMenuItem>{menuEntry};
    return deckOf(officePages(), {navItem("nav-home", NavBehavior::page, "home"), menu});
}

EditOperation deleteOf(EditItemKind kind, std::string id) { return EditOperation::delete_({kind, std::move(id)}); }

// The batch entry changes exactly one key. The value may also be EditFieldValue::remove(), which
// takes the key out instead of setting it.
EditOperation setField(EditItemKind kind, std::string id, std::string key, EditFieldValue value) {
    return EditOperation::update({kind, std::move(id)}, {{std::move(key), std::move(value)}});
}

EditOperation hidePage(std::string id) {
    return setField(EditItemKind::page, std::move(id), "visible", EditFieldValue::boolean(false));
}

// Builds the value of a "steps" update: one record per step, in the given order, with the button's
// id under "buttonId". The order matters because refusals name a step by its position.
EditFieldValue stepsValue(const std::vector<std::string>& stepIDs) {
    EditFieldValue::Records records;
    for (const std::string& stepID : stepIDs) records.push_back({{"buttonId", EditFieldValue::text(stepID)}});
    return EditFieldValue::records(std::move(records));
}

// The index is always 0, so the tests that use this rely on the order of the operations in the
// batch and not on where the items land.
EditOperation insertInto(std::string pageId, EditItem item) {
    return EditOperation::insert(std::move(item), EditDestination{std::move(pageId), std::nullopt, 0});
}

// The pages after the batch, as the checked write gets them from the applier.
std::vector<ConfigPage> applied(const std::vector<EditOperation>& operations, const Config& deck) {
    // A batch that can't be applied fails the test here but doesn't stop it: the rule then runs on
    // an empty list of pages. A wrong refusal printed after such a failure may come from that
    // alone, so read the applier's message first.
    auto result = EditOperationApplier::apply(operations, deck.pages);
    EXPECT_TRUE(result) << result.error().message;
    return result ? result->toVector() : std::vector<ConfigPage>{};
}

std::optional<EditRejection> deletionCheck(const std::vector<EditOperation>& operations, const Config& deck) {
    return ConfigDeletionRules::rejection(operations, deck, applied(operations, deck));
}

std::optional<EditRejection> visibilityCheck(const std::vector<EditOperation>& operations, const Config& deck) {
    return ConfigVisibilityRules::rejection(operations, deck, applied(operations, deck));
}

// ---- Identifiers

TEST(ConfigItemIDRules, NewIDsFollowTheInsertsInOrderKeepingRepeats) {
    // Ids come out as page, then entry, then the members of a section: p2, b1, g1, b2, b3. The
    // label update and the deletion between the inserts add nothing. The second b1 stays in the
    // list because the collision check finds a repeat only if it can see it.
    ConfigPage newPage = edit_test::page(
        "p2", {edit_test::button("b1"), edit_test::group("g1", {edit_test::button("b2"), edit_test::button("b3")})});
    const std::vector<EditOperation> operations = {
        insertInto("home", newPage),
        setField(EditItemKind::button, "mail", "label", EditFieldValue::text("x")),
        insertInto("home", edit_test::group("g2", {edit_test::button("b4")})),
        deleteOf(EditItemKind::button, "notes"),
        insertInto("home", edit_test::button("b1")),
    };
    EXPECT_EQ(ConfigItemIDRules::newIDs(operations),
              (std::vector<std::string>{"p2", "b1", "g1", "b2", "b3", "g2", "b4", "b1"}));
}

TEST(ConfigItemIDRules, RefusesIDsTakenAnywhereOrShapedLikeLiveItems) {
    const Config deck = officeWithNavigation();
    // The entries are filed under "elsewhere", which is no page of this deck, so an id counts as
    // taken whichever page the entries belong to. Both the section's id and that of its button are
    // tested.
    const std::map<std::string, CopyOnWriteList<ButtonItem>> injected = {
        {"elsewhere", {edit_test::group("git-branches", {edit_test::button("discovery-git-branches-main")})}},
    };
    const std::vector<std::string> dock = {"com.apple.Safari"};

    const std::vector<std::string> taken = {
        // Pages, sections, buttons, navigation bar and menu items of the deck.
        "home",
        "tools",
        "mail",
        "lone",
        "morning",
        "nav-home",
        "menu-settings",
        // Discovered entries of any page, and Dock applications.
        "git-branches",
        "discovery-git-branches-main",
        "com.apple.Safari",
        // Run-time ids of browser tabs, editor windows and Spaces.
        "vscode-3",
        "space-2",
        "safari-1-2",
        "google chrome-2-10",
    };
    // Each id is checked in a call of its own, so that one collision can't hide that another id
    // was let through.
    for (const std::string& id : taken) {
        EXPECT_EQ(ConfigItemIDRules::rejection({id}, deck, injected, dock), EditRejection::idCollision(id)) << id;
    }
    // Comparison is exact: other letter cases and near-forms are free.
    const std::vector<std::string> free = {"Home",    "MAIL", "com.apple.safari", "vscode-x", "safari-1",
                                           "Space-2", "fresh"};
    // Each of these misses by a little: "Space-2" has a capital, "vscode-x" has no number, and
    // "safari-1" has one number where the taken "safari-1-2" has two.
    for (const std::string& id : free) {
        EXPECT_EQ(ConfigItemIDRules::rejection({id}, deck, injected, dock), std::nullopt) << id;
    }
}

TEST(ConfigItemIDRules, ReportsTheFirstCollisionOfTheBatch) {
    const Config deck = officeWithNavigation();
    // No discovered entries and no Dock applications are passed, so a collision here can come only
    // from the deck or from the batch itself.
    auto check = [&](const std::vector<EditOperation>& operations) {
        return ConfigItemIDRules::rejection(ConfigItemIDRules::newIDs(operations), deck, {}, {});
    };

    // The same new id twice collides at its second occurrence.
    EXPECT_EQ(check({insertInto("home", edit_test::button("b9")), insertInto("work", edit_test::button("b9"))}),
              EditRejection::idCollision("b9"));
    EXPECT_EQ(check({insertInto("home", edit_test::group("g9", {edit_test::button("b9"), edit_test::button("b9")}))}),
              EditRejection::idCollision("b9"));
    // Page, entry, member order: "mail" comes before "lone".
    ConfigPage newPage = edit_test::page(
        "p2",
        {edit_test::button("fresh"), edit_test::group("g2", {edit_test::button("mail")}), edit_test::button("lone")});
    // The ids arrive as p2, fresh, g2, mail, lone. The deck has both of the last two, and "mail"
    // is reported because it comes first in that order.
    EXPECT_EQ(check({insertInto("home", newPage)}), EditRejection::idCollision("mail"));
    EXPECT_EQ(check({insertInto("home", edit_test::button("b9")), insertInto("home", edit_test::button("b10"))}),
              std::nullopt);
}

// ---- Names

TEST(ConfigDeletionRules, TargetNameIsTheLabelOfTheFirstMatchElseTheID) {
    // The page id "work" and the button id "mail" both occur twice after this, with other labels
    // the second time. The expected names "Work" and "Mail" therefore show that the first match in
    // page order wins. The page "blank" has an empty label, which counts as none.
    std::vector<ConfigPage> pages = officePages();
    pages.push_back(labelled(
        edit_test::page("work", {edit_test::group("plain", {labelled(edit_test::button("mail"), "Second Mail")})}),
        "Other"));
    pages.push_back(labelled(edit_test::page("blank"), ""));

    struct Case {
        EditTarget target;
        std::string name;
    };
    // An id that matches nothing of the target's kind is its own name. The pages here set up no
    // chrome rows, so "VS Code" and "Tabs" follow from the id alone, and the id has to match
    // exactly: "VSCode" stays as it is.
    const std::vector<Case> cases = {
        {{EditItemKind::page, "work"}, "Work"},
        {{EditItemKind::page, "blank"}, "blank"},
        {{EditItemKind::page, "gone"}, "gone"},
        {{EditItemKind::section, "tools"}, "Tools"},
        {{EditItemKind::section, "plain"}, "plain"},
        {{EditItemKind::section, "mail"}, "mail"},  // a button is no section
        {{EditItemKind::button, "mail"}, "Mail"},
        {{EditItemKind::button, "lone"}, "lone"},
        {{EditItemKind::button, "tools"}, "tools"},  // a section is no button
        {{EditItemKind::chromeRow, "vscode"}, "VS Code"},
        {{EditItemKind::chromeRow, "tabs"}, "Tabs"},
        {{EditItemKind::chromeRow, "VSCode"}, "VSCode"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConfigDeletionRules::targetName(c.target, pages), c.name) << c.target.id;
}

// ---- Chain steps

TEST(ConfigDeletionRules, StepUpdateNamingAMissingButtonIsRefusedAtTheFirstSuchStep) {
    const Config deck = deckOf(officePages());
    // Steps are counted from 1 in the message. "mail" is step 1 and exists, "ghost" is step 2 and
    // doesn't, and "ghost-2" is missing as well but goes unmentioned. The refusal points at the
    // chain being updated, not at the missing button.
    auto rejection = deletionCheck(
        {setField(EditItemKind::button, "morning", "steps", stepsValue({"mail", "ghost", "ghost-2"}))}, deck);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(codeText(rejection->code), "invalid_value");
    EXPECT_EQ(rejection->targetId, "morning");
    EXPECT_EQ(rejection->message,
              "Step 2 runs a button that isn't in the deck. Nothing was changed. Choose a button from the list.");

    // A step may name a button that the same batch brings in.
    EXPECT_EQ(deletionCheck({insertInto("work", edit_test::button("new")),
                             setField(EditItemKind::button, "morning", "steps", stepsValue({"new"}))},
                            deck),
              std::nullopt);
    // A step naming a button the same batch deletes is missing afterwards.
    auto deleted = deletionCheck({deleteOf(EditItemKind::button, "lone"),
                                  setField(EditItemKind::button, "morning", "steps", stepsValue({"lone"}))},
                                 deck);
    // After this batch Morning is a remaining chain that runs a deleted button, so the rule for
    // deleted chain steps would fit too. Its sentences begin with "Can't delete"; the first 7
    // characters are enough to show that the missing step is reported instead.
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->message.substr(0, 7), "Step 1 ");
}

TEST(ConfigDeletionRules, OnlyUpdatesCarryingStepsAreCheckedForMissingSteps) {
    // Morning already runs a button the deck lacks, such as a discovered one.
    std::vector<ConfigPage> pages = officePages();
    // Replaces the chain that ran Mail, so the deck is in this state before any operation is
    // applied.
    pages[1].buttons[0] = chain("morning", "Morning", {"discovery-git-branches-main"});
    const Config deck = deckOf(pages);

    EXPECT_EQ(deletionCheck({setField(EditItemKind::button, "morning", "label", EditFieldValue::text("Dawn"))}, deck),
              std::nullopt);
    // A new chain may name a missing button; an insert isn't checked for that. The update below
    // writes the very step Morning already has and is refused all the same, because what counts is
    // that it carries "steps" and not whether they change.
    EXPECT_EQ(deletionCheck({insertInto("work", chain("evening", "Evening", {"ghost"}))}, deck), std::nullopt);
    auto touched = deletionCheck(
        {setField(EditItemKind::button, "morning", "steps", stepsValue({"discovery-git-branches-main"}))}, deck);
    ASSERT_TRUE(touched);
    EXPECT_EQ(codeText(touched->code), "invalid_value");
}

// ---- Deletions

TEST(ConfigDeletionRules, DeletingAPageTheNavigationBarOpensIsRefusedBeforeTheChainRule) {
    const Config deck = officeWithNavigation();
    // Home also holds Mail, which Morning runs; the navigation bar is named first.
    auto rejection = deletionCheck({deleteOf(EditItemKind::page, "home")}, deck);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(codeText(rejection->code), "delete_nav_page");
    EXPECT_EQ(rejection->targetId, "home");
    EXPECT_EQ(rejection->message, "Can't delete Home. The navigation bar opens it.");

    // A menu item's "page" opens nothing.
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::page, "work")}, deck), std::nullopt);
}

TEST(ConfigDeletionRules, DeletingAButtonARemainingChainRunsNamesButtonContainerAndChain) {
    const Config deck = deckOf(officePages());
    const std::string closing = " Remove it from that chain's Steps in the inspector first.";
    struct Case {
        EditOperation operation;
        std::string targetId;
        std::string message;
    };
    // All three operations take Mail away from Morning. Deleting the button names it directly;
    // deleting its section or page names that container first and then the button inside it. The
    // target is always what the operation deletes.
    const std::vector<Case> cases = {
        {deleteOf(EditItemKind::button, "mail"), "mail", "Can't delete Mail. The chain Morning runs it." + closing},
        {deleteOf(EditItemKind::section, "tools"), "tools",
         "Can't delete Tools. Its button Mail is a step in the chain Morning." + closing},
        {deleteOf(EditItemKind::page, "home"), "home",
         "Can't delete Home. Its button Mail is a step in the chain Morning." + closing},
    };
    for (const Case& c : cases) {
        auto rejection = deletionCheck({c.operation}, deck);
        ASSERT_TRUE(rejection) << c.targetId;
        EXPECT_EQ(codeText(rejection->code), "delete_chain_step");
        EXPECT_EQ(rejection->targetId, c.targetId);
        EXPECT_EQ(rejection->message, c.message);
    }
    // "notes" sits in the same section as Mail, but no chain runs it.
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::button, "notes")}, deck), std::nullopt);
}

TEST(ConfigDeletionRules, ChainRuleSparesIDsThatSurviveAndChainsThatGo) {
    std::vector<ConfigPage> pages = officePages();
    // With a second "mail" on the Work page, the id is still in the deck after the deletion, so
    // Morning's step still finds a button.
    pages[1].buttons.push_back(labelled(edit_test::button("mail"), "Other Mail"));
    const Config twoMails = deckOf(pages);
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::button, "mail")}, twoMails), std::nullopt);

    const Config deck = deckOf(officePages());
    // The chain goes in the same batch as its button, once by itself and once with its page Work,
    // so no chain that remains runs Mail. This is judged on the pages after the whole batch.
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::button, "morning"), deleteOf(EditItemKind::button, "mail")}, deck),
              std::nullopt);
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::page, "work"), deleteOf(EditItemKind::section, "tools")}, deck),
              std::nullopt);
}

TEST(ConfigDeletionRules, DeletingEveryPageIsRefusedNamingTheLastDeleteOfTheBatch) {
    const std::string message = "Can't delete the last page. A deck needs at least one.";

    // Compares the whole rejection, so code, message and target must all match.
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::page, "solo")},
                            deckOf({edit_test::page("solo", {edit_test::button("b1")})})),
              (EditRejection{EditRejection::Code::deleteLastPage, message, "solo"}));

    const Config deck = deckOf(officePages());
    // Only the two deletions together empty the deck. The refusal names "work" because it is
    // deleted last, although "home" is just as much a cause. Morning goes with Work, so the chain
    // rule has nothing to say here.
    auto both = deletionCheck({deleteOf(EditItemKind::page, "home"), deleteOf(EditItemKind::page, "work")}, deck);
    ASSERT_TRUE(both);
    EXPECT_EQ(codeText(both->code), "delete_last_page");
    EXPECT_EQ(both->targetId, "work");
    EXPECT_EQ(deletionCheck({deleteOf(EditItemKind::page, "work")}, deck), std::nullopt);
    // No deletion, no refusal, even for a result without pages.
    EXPECT_EQ(ConfigDeletionRules::rejection({}, deck, {}), std::nullopt);
}

// ---- Visibility

TEST(ConfigVisibilityRules, HidingAPageTheNavigationBarOpensIsRefusedEvenWithOthersVisible) {
    const Config deck = officeWithNavigation();
    // Home and Work are all the pages of this deck, so the batch also leaves none visible. The
    // navigation refusal is expected instead of the one for the last visible page. Hiding Work
    // comes first in the batch but isn't the cause, since no item opens it.
    auto rejection = visibilityCheck({hidePage("work"), hidePage("home")}, deck);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(codeText(rejection->code), "hide_nav_page");
    EXPECT_EQ(rejection->targetId, "home");
    EXPECT_EQ(rejection->message, "Can't hide Home. The navigation bar opens it.");

    EXPECT_EQ(visibilityCheck({hidePage("work")}, deck), std::nullopt);
    EXPECT_EQ(visibilityCheck({setField(EditItemKind::page, "home", "visible", EditFieldValue::boolean(true))}, deck),
              std::nullopt);
}

TEST(ConfigVisibilityRules, SomePageMustStayVisible) {
    // p3 starts hidden; p1 and p2 leave "visible" out.
    const Config deck = deckOf({edit_test::page("p1"), edit_test::page("p2"), hidden(edit_test::page("p3"))});
    const Config allHidden =
        deckOf({hidden(edit_test::page("p1")), hidden(edit_test::page("p2")), hidden(edit_test::page("p3"))});
    // Takes the value as a parameter because a page can be shown in two ways: by setting "visible"
    // to true or by removing the key.
    const auto show = [](std::string id, EditFieldValue value) {
        return setField(EditItemKind::page, std::move(id), "visible", std::move(value));
    };

    struct Case {
        std::string name;
        // Holds a reference, so the decks have to outlive the cases; both are locals declared
        // before them.
        const Config& deck;
        std::vector<EditOperation> operations;
        std::optional<EditRejection> expected;
    };
    // The verdict depends on the pages after the whole batch, and the name on the last operation
    // that hid or deleted a page. With p3 hidden from the start, hiding p1 and then p2 leaves none
    // visible and names p2; the other order names p1. If no operation hid or deleted anything, the
    // refusal has no target. An empty deck passes here, since the deletion rule refuses it.
    const std::vector<Case> cases = {
        {"hide both visible pages", deck, {hidePage("p1"), hidePage("p2")}, EditRejection::hideLastVisiblePage("p2")},
        {"last hidden in batch order",
         deck,
         {hidePage("p2"), hidePage("p1")},
         EditRejection::hideLastVisiblePage("p1")},
        {"a deleted page counts",
         deck,
         {hidePage("p1"), deleteOf(EditItemKind::page, "p2")},
         EditRejection::hideLastVisiblePage("p2")},
        {"removing the flag shows the page",
         deck,
         {hidePage("p1"), hidePage("p2"), show("p3", EditFieldValue::remove())},
         std::nullopt},
        {"showing another page first",
         deck,
         {show("p3", EditFieldValue::boolean(true)), hidePage("p1"), hidePage("p2")},
         std::nullopt},
        {"one page hidden", deck, {hidePage("p1")}, std::nullopt},
        {"already all hidden, unrelated edit",
         allHidden,
         {setField(EditItemKind::page, "p1", "label", EditFieldValue::text("One"))},
         EditRejection::hideLastVisiblePage(std::nullopt)},
        {"already all hidden, a page deleted",
         allHidden,
         {deleteOf(EditItemKind::page, "p3")},
         EditRejection::hideLastVisiblePage("p3")},
        {"already all hidden, one shown", allHidden, {show("p2", EditFieldValue::boolean(true))}, std::nullopt},
        {"no page left is the deletion rule's case",
         deck,
         {deleteOf(EditItemKind::page, "p1"), deleteOf(EditItemKind::page, "p2"), deleteOf(EditItemKind::page, "p3")},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(visibilityCheck(c.operations, c.deck), c.expected) << c.name;
}

}  // namespace
}  // namespace corvane
