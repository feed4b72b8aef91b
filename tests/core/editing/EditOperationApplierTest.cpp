/*
 * Checks that a batch of edit operations turns a list of pages into a new list, or is refused as a
 * whole with a rejection that names the cause. Operations run in order, and each works on the
 * pages the earlier ones left. Many checks go through the fixture's applied() and refused(), which
 * also make sure that the input pages stay as deck() built them. A test that changes its pages
 * first calls apply directly, since that check would then fail. Results are often compared as
 * short id texts such as [s1: s1a s1b].
 */
#include "core/editing/EditOperationApplier.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using edit_test::button;
using edit_test::entryIDs;
using edit_test::group;
using edit_test::page;
using edit_test::pageIDs;
using Value = EditFieldValue;
using IDs = std::vector<std::string>;

EditDestination onPage(std::string pageId, std::int64_t index) { return {std::move(pageId), std::nullopt, index}; }
EditDestination inSection(std::string pageId, std::string sectionId, std::int64_t index) {
    return {std::move(pageId), std::move(sectionId), index};
}
// With neither a page nor a section given, the index is a place in the list of pages, which suits
// only a page.
EditDestination amongPages(std::int64_t index) { return {std::nullopt, std::nullopt, index}; }
EditTarget pageTarget(std::string id) { return {EditItemKind::page, std::move(id)}; }
EditTarget sectionTarget(std::string id) { return {EditItemKind::section, std::move(id)}; }
EditTarget buttonTarget(std::string id) { return {EditItemKind::button, std::move(id)}; }

// Page "home": [a, [s1: s1a s1b], b, [gh: g1], c]; page "work": [[s2: s2a], w]; page "only-integrations": [[i1:],
// [i2:]].
std::vector<ConfigPage> deck() {
    // A third argument to group names an integration. gh, i1 and i2 have one, which makes them
    // read-only and keeps them out of the count for page-level indexes; s1 and s2 are authored.
    return {
        page("home", {button("a"), group("s1", {button("s1a"), button("s1b")}), button("b"),
                      group("gh", {button("g1")}, "github"), button("c")}),
        page("work", {group("s2", {button("s2a")}), button("w")}),
        page("only-integrations", {group("i1", {}, "git"), group("i2", {}, "git")}),
    };
}

// GoogleTest builds a new fixture for each test, so a test may change pages without affecting the
// others. After such a change applied() and refused() can't be used, because both compare pages
// with a fresh deck().
class ApplierTest : public testing::Test {
protected:
    std::vector<ConfigPage> pages = deck();

    // A refusal is recorded as a failure with its message, and the input pages are returned in
    // place of a result, so the calling test can go on without reading a result that isn't there.
    std::vector<ConfigPage> applied(const std::vector<EditOperation>& operations) {
        auto result = EditOperationApplier::apply(operations, pages);
        EXPECT_TRUE(result) << (result ? "" : result.error().message);
        EXPECT_EQ(pages, deck()) << "the caller's pages changed";
        return result ? result->toVector() : pages;
    }

    // An edit that goes through is a failure here. The default rejection returned in that case
    // lets the caller's comparison run without asking a successful result for its error.
    EditRejection refused(const std::vector<EditOperation>& operations) {
        auto result = EditOperationApplier::apply(operations, pages);
        EXPECT_FALSE(result) << "the edit was applied";
        EXPECT_EQ(pages, deck()) << "the caller's pages changed";
        return result ? EditRejection{} : result.error();
    }
};

TEST_F(ApplierTest, AnEmptyBatchReturnsThePagesUnchanged) { EXPECT_EQ(applied({}), deck()); }

TEST_F(ApplierTest, ALateRefusalLeavesNothingApplied) {
    // The first two operations are valid, and the third fails because the first has already
    // deleted a. The check in refused() then shows that the input still has a and hasn't gained
    // n1.
    auto rejection = refused({
        EditOperation::delete_(buttonTarget("a")),
        EditOperation::insert(button("n1"), onPage("work", 0)),
        EditOperation::delete_(buttonTarget("a")),
        EditOperation::delete_(pageTarget("work")),
    });
    EXPECT_EQ(rejection, EditRejection::targetMissing(EditItemKind::button, "a"));
}

TEST_F(ApplierTest, LaterOperationsSeeEarlierOnes) {
    // Each step needs the one before it. n1 goes in at index 2, behind s1a and s1b, gets its label
    // there, and takes it along to the other page, which leaves s1 as it was.
    auto result = applied({
        EditOperation::insert(button("n1"), inSection("home", "s1", 2)),
        EditOperation::update(buttonTarget("n1"), {{"label", Value::text("New")}}),
        EditOperation::move(buttonTarget("n1"), onPage("work", 0)),
    });
    EXPECT_EQ(entryIDs(result[1]), (IDs{"n1", "[s2: s2a]", "w"}));
    EXPECT_EQ(result[1].buttons[0].button()->label, "New");
    EXPECT_EQ(entryIDs(result[0])[1], "[s1: s1a s1b]");
}

TEST_F(ApplierTest, PagesGoAmongThePagesUpToTheirCount) {
    // With three pages an insert may use 0 to 3, where 3 appends. 4 and -1 are refused under the
    // id of the page being inserted.
    auto appended = applied({EditOperation::insert(page("new"), amongPages(3))});
    EXPECT_EQ(pageIDs(appended), (IDs{"home", "work", "only-integrations", "new"}));
    auto first = applied({EditOperation::insert(page("new"), amongPages(0))});
    EXPECT_EQ(pageIDs(first), (IDs{"new", "home", "work", "only-integrations"}));

    EXPECT_EQ(refused({EditOperation::insert(page("new"), amongPages(4))}), EditRejection::invalidDestination("new"));
    EXPECT_EQ(refused({EditOperation::insert(page("new"), amongPages(-1))}), EditRejection::invalidDestination("new"));
    // A page can't go inside a page or a section. The rejection names the container that was
    // wrongly given, the page id first and the section id if there is no page id, rather than the
    // new page.
    EXPECT_EQ(refused({EditOperation::insert(page("new"), inSection("home", "s1", 0))}),
              EditRejection::invalidDestination("home"));
    EXPECT_EQ(refused({EditOperation::insert(page("new"), {std::nullopt, "s1", 0})}),
              EditRejection::invalidDestination("s1"));
}

TEST_F(ApplierTest, MovedPagesCountPositionsWithoutThemselves) {
    // home is taken out first, which leaves two pages, so index 2 is the end. Index 3 would do for
    // an insert but is out of range for a move.
    EXPECT_EQ(pageIDs(applied({EditOperation::move(pageTarget("home"), amongPages(2))})),
              (IDs{"work", "only-integrations", "home"}));
    EXPECT_EQ(refused({EditOperation::move(pageTarget("home"), amongPages(3))}),
              EditRejection::invalidDestination("home"));
    EXPECT_EQ(pageIDs(applied({EditOperation::delete_(pageTarget("work"))})), (IDs{"home", "only-integrations"}));
}

TEST_F(ApplierTest, PageLevelIndexesCountAuthoredEntriesOnly) {
    // home's authored entries: a(0) s1(1) b(2) c(4); gh stays at its place.
    struct Case {
        std::int64_t index;
        IDs expected;
    };
    // The numbers in the comment above are places in the list. An index skips gh, so c is at index
    // 3 although its place is 4. Inserting at 3 puts n after gh and right before c, and 4 appends.
    const std::vector<Case> cases = {
        {0, {"n", "a", "[s1: s1a s1b]", "b", "[gh: g1]", "c"}},
        {3, {"a", "[s1: s1a s1b]", "b", "[gh: g1]", "n", "c"}},
        {4, {"a", "[s1: s1a s1b]", "b", "[gh: g1]", "c", "n"}},
    };
    for (const Case& placement : cases) {
        EXPECT_EQ(entryIDs(applied({EditOperation::insert(button("n"), onPage("home", placement.index))})[0]),
                  placement.expected)
            << placement.index;
    }
    // The page has five entries but only four authored ones, so 4 is the highest index allowed.
    EXPECT_EQ(refused({EditOperation::insert(button("n"), onPage("home", 5))}), EditRejection::invalidDestination("n"));

    // A page of integration sections only: index 0 goes first, nothing else.
    EXPECT_EQ(entryIDs(applied({EditOperation::insert(group("s9"), onPage("only-integrations", 0))})[2]),
              (IDs{"[s9:]", "[i1:]", "[i2:]"}));
    // Neither i1 nor i2 counts, so index 1 is already past the end although the page has two
    // entries.
    EXPECT_EQ(refused({EditOperation::insert(group("s9"), onPage("only-integrations", 1))}),
              EditRejection::invalidDestination("s9"));

    // A page whose first entry is an integration section: index 0 goes after it.
    pages[1].buttons.insert(pages[1].buttons.begin(), ButtonItem(group("i0", {}, "git")));
    // Index 0 stands for the place of the first authored entry, here s2, so i0 stays in front.
    // apply is called directly because pages no longer equals deck().
    auto result = EditOperationApplier::apply({EditOperation::insert(group("s9"), onPage("work", 0))}, pages);
    ASSERT_TRUE(result);
    EXPECT_EQ(entryIDs((*result)[1]), (IDs{"[i0:]", "[s9:]", "[s2: s2a]", "w"}));
}

TEST_F(ApplierTest, ButtonsMoveWithinAndAcrossSections) {
    // Within its own section the index counts positions after the button was taken out.
    EXPECT_EQ(entryIDs(applied({EditOperation::move(buttonTarget("s1a"), inSection("home", "s1", 1))})[0])[1],
              "[s1: s1b s1a]");
    // With s1a taken out, s1 holds one button, so 1 is the end and 2 is too far.
    EXPECT_EQ(refused({EditOperation::move(buttonTarget("s1a"), inSection("home", "s1", 2))}),
              EditRejection::invalidDestination("s1a"));

    // Out of a section onto the page; the emptied section stays.
    auto result = applied({EditOperation::move(buttonTarget("s2a"), onPage("work", 2))});
    EXPECT_EQ(entryIDs(result[1]), (IDs{"[s2:]", "w", "s2a"}));

    // From the page into a section of another page.
    result = applied({EditOperation::move(buttonTarget("a"), inSection("work", "s2", 0))});
    EXPECT_EQ(entryIDs(result[1])[0], "[s2: a s2a]");
    // a has left home, so s1 is now the first entry.
    EXPECT_EQ(entryIDs(result[0])[0], "[s1: s1a s1b]");

    // Deleting the last button of a section leaves the section.
    EXPECT_EQ(entryIDs(applied({EditOperation::delete_(buttonTarget("s2a"))})[1]), (IDs{"[s2:]", "w"}));
}

TEST_F(ApplierTest, SectionsMoveAsPageEntries) {
    // work has two authored entries, so index 2 appends. The section takes its buttons along.
    auto result = applied({EditOperation::move(sectionTarget("s1"), onPage("work", 2))});
    EXPECT_EQ(entryIDs(result[0]), (IDs{"a", "b", "[gh: g1]", "c"}));
    EXPECT_EQ(entryIDs(result[1]), (IDs{"[s2: s2a]", "w", "[s1: s1a s1b]"}));
    // Sections don't nest, and the rejection names the section given as destination. When neither
    // a page nor a section is given, as in the next check, it names the item being placed.
    EXPECT_EQ(refused({EditOperation::move(sectionTarget("s1"), inSection("work", "s2", 0))}),
              EditRejection::invalidDestination("s2"));
    EXPECT_EQ(refused({EditOperation::insert(group("s9"), amongPages(0))}), EditRejection::invalidDestination("s9"));
    // Ids are matched by case, so S1 doesn't find s1.
    EXPECT_EQ(refused({EditOperation::delete_(sectionTarget("S1"))}),
              EditRejection::targetMissing(EditItemKind::section, "S1"));
}

TEST_F(ApplierTest, DestinationsAreFoundOrRefusedInOrder) {
    // A section id doesn't place a button by itself. Without a page id the destination is refused,
    // although s1 exists on home.
    EXPECT_EQ(refused({EditOperation::insert(button("n"), {std::nullopt, "s1", 0})}),
              EditRejection::invalidDestination("n"));
    EXPECT_EQ(refused({EditOperation::insert(button("n"), onPage("nowhere", 0))}),
              EditRejection::targetMissing(EditItemKind::page, "nowhere"));
    // s1 exists but lies on another page than the one named, which makes the destination invalid.
    // s7 below is on no page at all, so it is reported as missing instead.
    EXPECT_EQ(refused({EditOperation::insert(button("n"), inSection("work", "s1", 0))}),
              EditRejection::invalidDestination("s1"));
    EXPECT_EQ(refused({EditOperation::insert(button("n"), inSection("work", "s7", 0))}),
              EditRejection::targetMissing(EditItemKind::section, "s7"));
    // s1 has two buttons, so an insert may use 0 to 2. A bad index is reported under the id of the
    // button, not of the section.
    EXPECT_EQ(refused({EditOperation::insert(button("n"), inSection("home", "s1", 3))}),
              EditRejection::invalidDestination("n"));
    EXPECT_EQ(refused({EditOperation::insert(button("n"), inSection("home", "s1", -1))}),
              EditRejection::invalidDestination("n"));
}

TEST_F(ApplierTest, IntegrationSectionsAndTheirButtonsAreReadOnly) {
    // The id reported is that of the read-only item the operation touches: g1 when the button is
    // the target, gh when the section is the target or the destination. In the move of a into gh,
    // a itself could be edited, so gh is the one named.
    const auto readOnly = [](std::string id) { return EditRejection::injectedReadOnly(std::move(id)); };
    EXPECT_EQ(refused({EditOperation::delete_(buttonTarget("g1"))}), readOnly("g1"));
    EXPECT_EQ(refused({EditOperation::move(buttonTarget("g1"), onPage("home", 0))}), readOnly("g1"));
    EXPECT_EQ(refused({EditOperation::update(buttonTarget("g1"), {{"label", Value::text("x")}})}), readOnly("g1"));
    EXPECT_EQ(refused({EditOperation::insert(button("n"), inSection("home", "gh", 0))}), readOnly("gh"));
    EXPECT_EQ(refused({EditOperation::move(buttonTarget("a"), inSection("home", "gh", 0))}), readOnly("gh"));
    EXPECT_EQ(refused({EditOperation::delete_(sectionTarget("gh"))}), readOnly("gh"));
    EXPECT_EQ(refused({EditOperation::update(sectionTarget("gh"), {{"label", Value::text("x")}})}), readOnly("gh"));
}

TEST_F(ApplierTest, ChromeRowsAreUpdatedElsewhereAndNeverMovedOrDeleted) {
    // The update is accepted but changes no page, so success here doesn't mean that the dock's
    // position was written anywhere.
    EXPECT_EQ(applied({EditOperation::update({EditItemKind::chromeRow, "dock"}, {{"position", Value::text("left")}})}),
              deck());
    // The rejection carries no id, although the target has one.
    EXPECT_EQ(refused({EditOperation::move({EditItemKind::chromeRow, "dock"}, amongPages(0))}),
              EditRejection::invalidDestination(std::nullopt));
    EXPECT_EQ(refused({EditOperation::delete_({EditItemKind::chromeRow, "tabs"})}),
              EditRejection::invalidDestination(std::nullopt));
}

TEST_F(ApplierTest, TheFirstButtonInPageOrderIsTheOneEdited) {
    pages[0].buttons.push_back(ButtonItem(button("s2a")));  // also a member of s2 on the next page
    pages[0].buttons.insert(pages[0].buttons.begin(), ButtonItem(group("s0", {button("c")})));
    // home now reads [s0: c], a, s1, b, gh, c, s2a, so c and s2a both occur twice. The search
    // takes pages in order and looks into a section when it reaches it. The c inside s0 is
    // therefore found before the later page entry, and the s2a on home before the one in section
    // s2 of work.
    auto result =
        EditOperationApplier::apply({EditOperation::update(buttonTarget("c"), {{"label", Value::text("first")}}),
                                     EditOperation::update(buttonTarget("s2a"), {{"label", Value::text("first")}})},
                                    pages);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[0].buttons[0].group()->buttons[0].label, "first");
    // These are places in the list with gh counted, so the second c is at 5 and the added s2a at
    // 6.
    EXPECT_EQ((*result)[0].buttons[5].button()->label, "c");
    EXPECT_EQ((*result)[0].buttons[6].button()->label, "first");
    EXPECT_EQ((*result)[1].buttons[0].group()->buttons[0].label, "s2a");
}

TEST_F(ApplierTest, ButtonUpdatesFollowTheActionTheyLeaveBehind) {
    // "url" belongs to switchTab, not to inject.
    auto switched = applied({EditOperation::update(
        buttonTarget("a"), {{"action", Value::text("switchTab")}, {"url", Value::text("https://example.com")}})});
    // Field names are checked against the action the button has after the update. The new action
    // brings url with it, while the same url without the action change is refused below.
    EXPECT_EQ(switched[0].buttons[0].button()->action, "switchTab");
    EXPECT_EQ(switched[0].buttons[0].button()->url, "https://example.com");

    EXPECT_EQ(refused({EditOperation::update(buttonTarget("a"), {{"url", Value::text("https://example.com")}})}),
              EditRejection::unknownField("url", EditItemKind::button, "a"));

    pages[0].buttons[0] = ButtonItem(button("a", "switchTab"));
    // The rule works the other way too. Removing the action takes the fields of switchTab away, so
    // url is unknown although the button had that action before the update.
    EXPECT_EQ(
        EditOperationApplier::apply(
            {EditOperation::update(buttonTarget("a"), {{"action", Value::remove()}, {"url", Value::text("x")}})}, pages)
            .error(),
        EditRejection::unknownField("url", EditItemKind::button, "a"));
    // A text that names no action keeps the current table and is refused itself.
    EXPECT_EQ(
        EditOperationApplier::apply(
            {EditOperation::update(buttonTarget("a"), {{"action", Value::text("fly")}, {"url", Value::text("x")}})},
            pages)
            .error(),
        EditRejection::invalidValue("Action", "a"));
}

TEST_F(ApplierTest, SectionAndPageUpdatesStayInPlace) {
    auto result = applied({
        EditOperation::update(sectionTarget("s1"),
                              {{"label", Value::text("Tools")}, {"collapsed", Value::boolean(true)}}),
        EditOperation::update(pageTarget("work"),
                              {{"visible", Value::boolean(false)}, {"chrome", Value::strings({"dock"})}}),
    });
    // Neither update changes the order, so s1 is still entry 1 of home. It also keeps both
    // buttons, since a field that isn't named is left alone.
    const ButtonGroup& section = *result[0].buttons[1].group();
    EXPECT_EQ(section.label, "Tools");
    EXPECT_EQ(section.collapsed, true);
    EXPECT_EQ(section.buttons.size(), 2u);
    EXPECT_EQ(result[1].visible, false);
    EXPECT_EQ(result[1].chrome, PageChrome({SectionType::dock}));
    // The buttons of a page aren't a field that an update can set. They change through operations
    // on the buttons and sections themselves.
    EXPECT_EQ(refused({EditOperation::update(pageTarget("work"), {{"buttons", Value::strings({})}})}),
              EditRejection::unknownField("buttons", EditItemKind::page, "work"));
}

// A guess of the page that holds the only button with an id is checked where it points, and a
// wrong one costs only the walk: every guess gives what no guess gives. The later operations of
// a batch, which see pages the first one changed, are never guessed for.
TEST_F(ApplierTest, AGuessedPageGivesWhatTheWalkGives) {
    // The batches cover buttons on a page, in an authored section and in an integration section,
    // and an id that doesn't exist. In the last one a starts on page 0 and is on page 1 when it is
    // deleted, so a guess based on the pages as given would be out of date by then.
    const std::vector<std::vector<EditOperation>> batches{
        {EditOperation::update(buttonTarget("b"), {{"label", Value::text("x")}})},
        {EditOperation::update(buttonTarget("s2a"), {{"label", Value::text("x")}})},
        {EditOperation::delete_(buttonTarget("s1b"))},
        {EditOperation::move(buttonTarget("w"), onPage("home", 0))},
        {EditOperation::update(buttonTarget("g1"), {{"label", Value::text("x")}})},
        {EditOperation::delete_(buttonTarget("missing"))},
        {EditOperation::move(buttonTarget("a"), onPage("work", 0)), EditOperation::delete_(buttonTarget("a"))},
    };
    // The deck has pages 0 to 2, so 3 and 99 point past the end and must be treated like any other
    // wrong guess. nullopt means that no guess is made.
    const std::vector<std::optional<std::size_t>> guesses{std::nullopt, 0, 1, 2, 3, 99};
    for (const auto& batch : batches) {
        // The result without a guess is the reference, and comparing whole results covers the
        // refusals as well as the edited pages.
        const auto unguessed = EditOperationApplier::apply(batch, pages);
        int asked = 0;
        for (const std::optional<std::size_t>& guess : guesses) {
            const auto guessed = EditOperationApplier::apply(batch, pages, [&](std::string_view) {
                ++asked;
                return guess;
            });
            EXPECT_EQ(guessed, unguessed) << "guessing page " << guess.value_or(-1);
        }
        // Six guesses give six calls for each batch. The last batch has two operations on a button
        // and still asks only once per run.
        EXPECT_EQ(asked, static_cast<int>(guesses.size())) << "one guess per batch, for its first operation";
    }
}

}  // namespace
}  // namespace corvane
