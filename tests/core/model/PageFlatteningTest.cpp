/*
 * Checks how a page of lone buttons and groups is turned into flat lists, sections and a filtered
 * count. Groups are expanded in place: members are sorted if asked, stamped with their group's id
 * and colour, and copied, leaving the page untouched. Hidden entries are dropped from the shown
 * lists but kept in the full one. The fixture supplies one page with each kind of entry, and later
 * suites cover sort order, collation and toggle filtering.
 */
#include "core/model/ConfigPage.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using namespace coding_test;

// Built once and shared by the tests. Naming the locale keeps the expected orders independent of
// the machine's own.
const LabelCollator& english() {
    static const LabelCollator collator("en_US");
    return collator;
}

// The id doubles as the label. Leaving visible unset means shown, so only an explicit false hides
// a button.
ButtonConfig button(std::string id, std::optional<bool> visible = std::nullopt) {
    return ButtonConfig{.id = id, .label = id, .visible = visible};
}

std::vector<std::string> ids(const std::vector<ButtonConfig>& buttons) {
    std::vector<std::string> result;
    for (const ButtonConfig& b : buttons) result.push_back(b.id);
    return result;
}

std::vector<std::string> labels(const std::vector<ButtonConfig>& buttons) {
    std::vector<std::string> result;
    for (const ButtonConfig& b : buttons) result.push_back(b.label);
    return result;
}

// Entries: button A, group G (coloured; members B and hidden C), hidden button D.
class PageFlattening : public ::testing::Test {
protected:
    ConfigPage page{
        .id = "p",
        .buttons = {button("A"),
                    ButtonGroup{.id = "G",
                                .label = "Git",
                                .color = "#FF0000",
                                .buttons = {button("B"), button("C", false)},
                                .triggerMatch = "all",
                                .totalCount = 40},
                    button("D", false)},
    };

    // Looks up entry 1 on each call, so the group must stay there. Don't hold the reference across
    // a push_back on page.buttons, which may reallocate and leave it dangling.
    ButtonGroup& group() { return *page.buttons[1].group(); }
};

TEST_F(PageFlattening, ShownButtonsSkipHiddenEntriesAndStampMembers) {
    auto shown = page.allButtons(english());
    ASSERT_EQ(ids(shown), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(shown[0], *page.buttons[0].button()) << "top-level buttons are copied unchanged";
    EXPECT_EQ(shown[1].groupId, "G");
    EXPECT_EQ(shown[1].groupColor, "#FF0000");

    // The full list follows the page with group members in place, so hidden C and D appear at
    // their own positions. D is not in a group and gets no groupId.
    auto every = page.allButtonsIncludingHidden(english());
    ASSERT_EQ(ids(every), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(every[2].groupId, "G");
    EXPECT_EQ(every[3].groupId, std::nullopt);
    // The stamp goes on the copies; the stored member still has none.
    EXPECT_EQ(page.buttons[1].group()->buttons[0].groupId, std::nullopt) << "the page itself is not changed";
}

// Looking up one button must agree with building the full list and taking the first hit, including
// the order inside a sorted group. With the two namesakes added, the list reads A, C, B, C, D, A.
// The C labelled "0 sorts first" is therefore the one to find, and the first A wins over the later
// one.
TEST_F(PageFlattening, OneButtonIsTheFirstOfTheFullListWithItsId) {
    // A namesake of C that the group's order puts first, and a later namesake of A.
    group().sortOrder = "alpha";
    group().buttons.push_back(ButtonConfig{.id = "C", .label = "0 sorts first"});
    page.buttons.push_back(ButtonConfig{.id = "A", .label = "later"});
    const auto every = page.allButtonsIncludingHidden(english());
    for (const std::string id : {"A", "B", "C", "D"}) {
        const auto first = std::ranges::find(every, id, &ButtonConfig::id);
        const auto listed = page.findButtonIncludingHidden(id, english());
        ASSERT_TRUE(listed) << id;
        // A listed button is compared through copy(), which has to equal the entry that the full
        // list would hold.
        EXPECT_EQ(listed->copy(), *first) << id;
    }
    EXPECT_FALSE(page.findButtonIncludingHidden("Z", english()));
}

TEST_F(PageFlattening, GroupedSectionsOnePerShownEntry) {
    auto sections = page.groupedButtons(english());
    ASSERT_EQ(sections.size(), 2u);
    // A lone button gets a section of its own, named after its position in the page and without a
    // colour.
    EXPECT_EQ(sections[0], (GroupedButtonSection{.id = "item-0", .buttons = {button("A")}}));
    EXPECT_FALSE(sections[0].isPaginated());
    EXPECT_EQ(sections[0].resolvedColor(), std::nullopt);

    const GroupedButtonSection& git = sections[1];
    EXPECT_EQ(git.id, "G");
    EXPECT_EQ(git.label, "Git");
    EXPECT_EQ(git.color, "#FF0000");
    EXPECT_EQ(git.triggerMatch, "all");
    // The group's stored total is passed on as it is, not recounted: it stays 40 although one
    // member is shown, and the section counts as paginated.
    EXPECT_EQ(git.totalCount, 40);
    EXPECT_EQ(ids(git.buttons), (std::vector<std::string>{"B"}));
    EXPECT_EQ(git.buttons[0].groupId, "G");
    EXPECT_TRUE(git.isPaginated());
    // "#FF0000" resolves to full red, no green or blue, and full opacity.
    EXPECT_EQ(git.resolvedColor(), (Color{1, 0, 0, 1}));
}

// Hiding a group hides its members, whatever their own visible flags say, but the full list
// ignores both levels.
TEST_F(PageFlattening, HiddenGroupDisappearsButStaysInTheFullList) {
    group().visible = false;
    EXPECT_EQ(ids(page.allButtons(english())), (std::vector<std::string>{"A"}));
    EXPECT_EQ(page.groupedButtons(english()).size(), 1u);
    EXPECT_EQ(ids(page.allButtonsIncludingHidden(english())), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// Section ids come from the position among all entries, not among shown ones. A is 0, G is 1, D is
// 2 and E is 3, so E gives "item-3" although it is the second section. Counting shown entries
// instead would shift ids whenever something is hidden.
TEST_F(PageFlattening, LoneButtonIdsCountHiddenEntries) {
    page.buttons.push_back(button("E"));
    page.buttons[0].button()->visible = false;
    auto sections = page.groupedButtons(english());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].id, "G");
    EXPECT_EQ(sections[1].id, "item-3");
}

// The stamp overwrites even when the group has no colour: the member's "#123456" is cleared, not
// kept as a fallback.
TEST_F(PageFlattening, GroupColourReplacesWhatMembersCarried) {
    group().color.reset();
    group().buttons[0].groupColor = "#123456";
    group().buttons[0].groupId = "old";
    auto shown = page.allButtons(english());
    EXPECT_EQ(shown[1].groupId, "G");
    EXPECT_EQ(shown[1].groupColor, std::nullopt);
}

// Unlike a hidden group, a shown group without shown members keeps its section, with an empty
// button list.
TEST_F(PageFlattening, GroupWithEveryMemberHiddenStillGivesASection) {
    group().buttons[0].visible = false;
    EXPECT_EQ(ids(page.allButtons(english())), (std::vector<std::string>{"A"}));
    auto sections = page.groupedButtons(english());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(sections[1].buttons.empty());
}

TEST(PageFlatteningEmpty, EmptyPageGivesNothing) {
    ConfigPage page{.id = "empty"};
    EXPECT_TRUE(page.allButtons(english()).empty());
    EXPECT_TRUE(page.allButtonsIncludingHidden(english()).empty());
    EXPECT_TRUE(page.groupedButtons(english()).empty());
    // The empty argument means that no optimistic states override the stored ones.
    EXPECT_EQ(page.filteredButtonCount({}), 0);
}

// The input order is b, A, a. Under "alpha" A and a compare equal, so the stable sort keeps A
// first. Other order names, "Alpha" with a capital included, leave the stored order alone. A
// group's own order replaces the page's even when it is one that does not sort.
TEST(PageFlatteningSort, AlphaIsAStableCaseInsensitiveSort) {
    struct Case {
        const char* name;
        std::optional<std::string> pageOrder;
        std::optional<std::string> groupOrder;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"page alpha", "alpha", std::nullopt, {"A", "a", "b"}},
        {"group alpha", std::nullopt, "alpha", {"A", "a", "b"}},
        {"capitalised", "Alpha", std::nullopt, {"b", "A", "a"}},
        {"natural", "natural", std::nullopt, {"b", "A", "a"}},
        {"group natural wins over page alpha", "alpha", "natural", {"b", "A", "a"}},
        {"none", std::nullopt, std::nullopt, {"b", "A", "a"}},
    };
    for (const Case& testCase : cases) {
        ButtonGroup group{.id = "g",
                          .buttons = {ButtonConfig{.id = "1", .label = "b"}, ButtonConfig{.id = "2", .label = "A"},
                                      ButtonConfig{.id = "3", .label = "a"}},
                          .sortOrder = testCase.groupOrder};
        ConfigPage page{.id = "p", .buttons = {group}, .sortOrder = testCase.pageOrder};
        // The three views must use the same order, or a button's place would depend on which one
        // is asked.
        EXPECT_EQ(labels(page.allButtons(english())), testCase.expected) << testCase.name;
        EXPECT_EQ(labels(page.allButtonsIncludingHidden(english())), testCase.expected) << testCase.name;
        EXPECT_EQ(labels(page.groupedButtons(english())[0].buttons), testCase.expected) << testCase.name;
    }
}

// The collator decides the order, so the same words can sort differently per locale. Digits
// compare character by character, not as numbers: "item 10" comes before "item 9" because "1"
// sorts before "9".
TEST(PageFlatteningSort, CollationIsLocaleAware) {
    auto sorted = [](const LabelCollator& collator, std::vector<std::string> words) {
        ButtonGroup group{.id = "g", .sortOrder = "alpha"};
        for (const std::string& word : words) group.buttons.push_back(ButtonConfig{.id = word, .label = word});
        return labels(ConfigPage{.id = "p", .buttons = {group}}.allButtons(collator));
    };
    // Accents sort next to their base letter, not after "z" as bytes would put them.
    EXPECT_EQ(sorted(english(), {"zebra", "Éclair", "eagle", "item 10", "item 9"}),
              (std::vector<std::string>{"eagle", "Éclair", "item 10", "item 9", "zebra"}));
    // Swedish sorts "ö" after "z".
    LabelCollator swedish("sv_SE");
    EXPECT_EQ(sorted(swedish, {"öl", "zon", "ost"}), (std::vector<std::string>{"ost", "zon", "öl"}));
    EXPECT_EQ(sorted(english(), {"öl", "zon", "ost"}), (std::vector<std::string>{"öl", "ost", "zon"}));
}

// CTest runs the suites in the C.UTF-8 locale (LC_ALL), as servers and CI do; ICU's default
// locale is then en_US_POSIX, whose own collation puts every capital before every small letter.
TEST(PageFlatteningSort, AlphaIgnoresCaseUnderTheCLocale) {
    // LC_ALL outranks LANG.
    const char* all = std::getenv("LC_ALL");
    const char* locale = all != nullptr && *all != '\0' ? all : std::getenv("LANG");
    // Under another locale the default collator would not exercise the case described above, so
    // the test is skipped rather than passed for the wrong reason.
    if (locale == nullptr || std::string_view(locale) != "C.UTF-8") {
        GTEST_SKIP() << "needs the C.UTF-8 locale (LC_ALL, or LANG without LC_ALL), as CTest sets it";
    }
    ButtonGroup group{.id = "g", .sortOrder = "alpha"};
    for (const char* label : {"Banana", "apple", "Cherry", "banana2"}) {
        group.buttons.push_back(ButtonConfig{.id = label, .label = label});
    }
    const std::vector<std::string> expected = {"apple", "Banana", "banana2", "Cherry"};
    // Once with the default collator taken from the environment and once with the locale named;
    // both must ignore case. A sort with capitals first would give Banana, Cherry, apple, banana2.
    EXPECT_EQ(labels(ConfigPage{.id = "p", .buttons = {group}}.allButtons()), expected);
    EXPECT_EQ(labels(ConfigPage{.id = "p", .buttons = {group}}.allButtons(LabelCollator("en_US_POSIX"))), expected);
}

// A checked toggleChecked button turns the filter on, and then toggles that are not checked drop
// out of the count. Buttons with other actions still count. The argument maps button ids to
// optimistic states, which take precedence over the stored ones.
TEST(PageFilteredCount, ToggleCheckedFiltersUncheckedToggles) {
    auto make = [](std::string id, std::string action, std::optional<bool> checked) {
        return ButtonConfig{.id = id, .label = id, .action = action, .checked = checked};
    };
    ConfigPage page{.id = "p",
                    .buttons = {make("t1", "toggle", true), make("t2", "toggle", std::nullopt),
                                ButtonConfig{.id = "inject", .label = "i"}}};
    EXPECT_EQ(page.filteredButtonCount({}), 3) << "no filter without a checked toggleChecked button";

    // Four buttons are now on the page, and t2 drops out because an unset checked counts as
    // unchecked.
    page.buttons.push_back(make("filter", "toggleChecked", true));
    EXPECT_EQ(page.filteredButtonCount({}), 3) << "t1, inject and the filter button";
    EXPECT_EQ(page.filteredButtonCount({{"filter", false}}), 4) << "an optimistic false wins over the stored state";
    EXPECT_EQ(page.filteredButtonCount({{"t2", true}}), 4) << "an optimistic true counts an unchecked toggle";

    // Hiding t1 leaves inject and the filter button, since t2 is still filtered out.
    page.buttons[0].button()->visible = false;
    EXPECT_EQ(page.filteredButtonCount({}), 2) << "hidden buttons are never counted";
    // Of the two new members t3 is unchecked and drops out while t4 counts, which takes the total
    // from 2 to 3.
    page.buttons.push_back(
        ButtonGroup{.id = "g", .buttons = {make("t3", "toggle", false), make("t4", "toggle", true)}});
    EXPECT_EQ(page.filteredButtonCount({}), 3) << "group members count as well";
}

}  // namespace
}  // namespace corvane
