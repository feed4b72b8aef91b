/*
 * Puts discovered groups into the pages of a deck, takes them out, finds them again and replaces
 * them, with small decks built in memory. A provider marks a group as discovered when groups are
 * looked up, while stripping goes by id alone. Replacing is held against stripping and then
 * injecting on a copy of the same deck. PageGroupIds and InjectedGroupsIndex are given one deck
 * after another and must answer as a fresh look at the latest deck would. Several checks compare
 * page addresses or rely on copied decks, because a copy shares the pages that nobody has written
 * to.
 */
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/InjectedGroupsIndex.h"
#include "host/config/PageGroupIds.h"
#include "tests/host/config/TestDecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using host_test::button;
using host_test::deck;
using host_test::page;

// The default provider makes a discovered group, and std::nullopt makes one written by hand. The
// only button takes its id from the group, "g1" giving "g1-1", so two calls with the same
// arguments compare equal.
ButtonGroup group(std::string id, std::optional<std::string> provider = "git") {
    ButtonGroup made;
    made.id = std::move(id);
    made.provider = std::move(provider);
    made.buttons = {button(made.id + "-1")};
    return made;
}

using host_test::entryIds;

using Ids = std::vector<std::string>;

TEST(DiscoveryGroupInjection, InjectsAfterThePagesOwnEntriesAndOnlyIntoPagesThatExist) {
    Config config = deck({page("home", {button("a"), group("own", std::nullopt), button("b")}), page("work", {})});
    // The page's transcriptions are set only so that the check below can tell that injecting
    // leaves them in place.
    config.pages[0].transcriptions = std::vector{TranscriptionData{"a", std::nullopt, {}}};
    // No page is called "gone", so g3 goes nowhere and no page is made for it. The page "work" is
    // named with an empty list and stays empty.
    DiscoveryGroupInjection::inject({{"home", {group("g1"), group("g2")}}, {"work", {}}, {"gone", {group("g3")}}},
                                    config);
    EXPECT_EQ(entryIds(config.pages[0]), (Ids{"a", "own", "b", "g1", "g2"}));
    EXPECT_TRUE(config.pages[1].buttons.empty());
    EXPECT_TRUE(config.pages[0].transcriptions);

    // Nothing is de-duplicated.
    DiscoveryGroupInjection::inject({{"home", {group("g1")}}}, config);
    EXPECT_EQ(entryIds(config.pages[0]), (Ids{"a", "own", "b", "g1", "g2", "g1"}));
}

TEST(DiscoveryGroupInjection, FindsTheGroupsWithAProvider) {
    // Only g1 and g2 have a provider. The page "plain" holds nothing but a written group, so it
    // gets no entry at all in the result, not an entry with an empty list.
    const Config config = deck({page("home", {button("a"), group("own", std::nullopt), group("g1")}),
                                page("plain", {group("own2", std::nullopt)}), page("work", {group("g2")})});
    const DiscoveredGroups found = DiscoveryGroupInjection::injectedGroups(config);
    EXPECT_EQ(found, (DiscoveredGroups{{"home", {group("g1")}}, {"work", {group("g2")}}}));
    EXPECT_TRUE(DiscoveryGroupInjection::injectedGroups(deck({page("plain", {group("own", std::nullopt)})})).empty());
}

TEST(DiscoveryGroupInjection, StripsGroupsByIdWhereverTheyCameFromAndKeepsEverythingElse) {
    Config config = deck({page("home", {button("g1"), group("own", std::nullopt), group("g1"), group("g2")})});
    config.pages[0].transcriptions = std::vector{TranscriptionData{"g1", std::nullopt, {}}};
    const Config before = config;
    // With no ids to strip the deck must compare equal to its copy, transcriptions included.
    DiscoveryGroupInjection::strip({}, config);
    EXPECT_EQ(config, before);
    // The group "own" has no provider and is removed all the same, because the id alone decides.
    // The button and the transcription called "g1" are not groups and stay.
    DiscoveryGroupInjection::strip({"own", "g1"}, config);
    EXPECT_EQ(entryIds(config.pages[0]), (Ids{"g1", "g2"})) << "a button with a group's id stays";
    EXPECT_EQ(config.pages[0].transcriptions, before.pages[0].transcriptions);
}

// The id is that of group(id), but there are two buttons, "g1-1" and "g1-2" for "g1". A
// replacement that compared ids only would take it for the old group and miss the change.
ButtonGroup revised(std::string id) {
    ButtonGroup made = group(std::move(id));
    made.buttons.push_back(button(made.id + "-2"));
    return made;
}

// Replacing gives what stripping and then injecting give, and leaves every page it does not
// change shared with the deck's copy.
TEST(DiscoveryGroupInjection, ReplacesAsStripAndInjectDoWritingOnlyThePagesThatChange) {
    // The pages are the deck before, groupIds the groups to strip, and groups what is then
    // injected page by page.
    struct Case {
        const char* name;
        std::vector<ConfigPage> pages;
        std::set<std::string> groupIds;
        DiscoveredGroups groups;
    };
    // In "a group added and one gone", home holds g1 and work holds g2. Stripping g1, g2 and g3
    // empties both pages, and injecting gives home g1 and g3, so both pages change. In "groups as
    // injected" the result equals the start, so the page must stay shared. In "a written group
    // with an injected id" both groups called g1 go and one comes back after the button: b, g1.
    const std::vector<Case> cases = {
        {"groups as injected",
         {page("home", {button("a"), group("g1"), group("g2")})},
         {"g1", "g2"},
         {{"home", {group("g1"), group("g2")}}}},
        {"a group changed",
         {page("home", {button("a"), group("g1")}), page("work", {group("g2")})},
         {"g1", "g2"},
         {{"home", {revised("g1")}}, {"work", {group("g2")}}}},
        {"a group added and one gone",
         {page("home", {group("g1")}), page("work", {group("g2")})},
         {"g1", "g2", "g3"},
         {{"home", {group("g1"), group("g3")}}}},
        {"groups in another order",
         {page("home", {group("g1"), group("g2")})},
         {"g1", "g2"},
         {{"home", {group("g2"), group("g1")}}}},
        {"a written group with an injected id",
         {page("home", {group("g1", std::nullopt), button("b"), group("g1")})},
         {"g1"},
         {{"home", {group("g1")}}}},
        {"a button injected", {page("home", {button("a"), button("b")})}, {}, {{"home", {ButtonItem(button("b"))}}}},
        {"a page missing", {page("home", {group("g1")})}, {"g1"}, {{"gone", {group("g1")}}}},
    };
    for (const Case& current : cases) {
        SCOPED_TRACE(current.name);
        const Config before = deck(current.pages);
        Config expected = before;
        DiscoveryGroupInjection::strip(current.groupIds, expected);
        DiscoveryGroupInjection::inject(current.groups, expected);
        Config replaced = before;
        DiscoveryGroupInjection::replace(current.groupIds, current.groups, replaced);
        EXPECT_EQ(replaced, expected);
        PageGroupIds pageGroupIds;
        // The places can be asked for only after the deck has been followed, and they are
        // positions in that deck. The replacement below therefore starts from a copy of the same
        // deck.
        pageGroupIds.follow(before);
        Config placed = before;
        DiscoveryGroupInjection::replace(current.groupIds, current.groups, placed,
                                         pageGroupIds.placesOf(current.groups, current.groupIds));
        EXPECT_EQ(placed, expected) << "only at the places of the pages given entries or showing a listed group";
        for (std::size_t index = 0; index < before.pages.size(); ++index) {
            const bool unchanged = expected.pages[index] == before.pages[index];
            // Two decks hold a page at the same address only when they share it, so equal
            // addresses must go together with equal content. The const view keeps this look at the
            // page from counting as a write access.
            EXPECT_EQ(&std::as_const(replaced.pages)[index] == &before.pages[index], unchanged) << "page " << index;
        }
    }
}

// A page is read again when the deck followed holds another page at its place, and only then.
TEST(PageGroupIds, ReadsAgainOnlyThePagesTheDeckDoesNotShare) {
    using Places = std::vector<std::size_t>;
    const Config first = deck({page("home", {button("a")}), page("work", {group("g1")})});
    PageGroupIds pageGroupIds;
    pageGroupIds.follow(first);
    // The group g1 is on the second page, hence place 1. In the next call no page holds g2, but
    // home is given entries, if an empty list of them, and that alone selects place 0.
    EXPECT_EQ(pageGroupIds.placesOf({}, {"g1"}), Places{1});
    EXPECT_EQ(pageGroupIds.placesOf({{"home", {}}}, {"g2"}), Places{0});

    // Only the first page of the copy is written to, so "work" is still shared with the deck
    // followed before and its g1 must still be known.
    Config second = first;
    second.pages[0].buttons.push_back(group("g1", std::nullopt));
    pageGroupIds.follow(second);
    EXPECT_EQ(pageGroupIds.placesOf({}, {"g1"}), (Places{0, 1})) << "the written group with the id counts";

    // The new deck is shorter and has "work" at place 0, now without groups. What was remembered
    // of the old page there, and of the old second page, has to go.
    pageGroupIds.follow(deck({page("work", {})}));
    EXPECT_TRUE(pageGroupIds.placesOf({}, {"g1"}).empty());
    EXPECT_EQ(pageGroupIds.placesOf({{"work", {}}}, {}), Places{0});
    EXPECT_TRUE(pageGroupIds.placesOf({{"home", {}}}, {}).empty()) << "the page replaced at its place";
}

// The index follows a deck through changes of every kind, each deck a copy of the one before
// with its change, and always finds what a walk of the whole deck finds.
TEST(DiscoveryGroupInjection, TheIndexFollowsADeckPageByPage) {
    struct Step {
        const char* name;
        std::function<void(Config&)> change;
    };
    // The steps build on each other, so their order matters. Erasing the second entry of page 0
    // removes g1 only because a2 was appended behind it. After the swap, "work" with g2 comes
    // first, is renamed and is later removed, which leaves "home" and "new".
    const std::vector<Step> steps = {
        {"nothing", [](Config&) {}},
        {"a plain page edited", [](Config& c) { c.pages[1].buttons.push_back(button("b2")); }},
        {"a group injected", [](Config& c) { c.pages[1].buttons.push_back(group("g2")); }},
        {"a group's page edited", [](Config& c) { c.pages[0].buttons.push_back(button("a2")); }},
        {"a group removed", [](Config& c) { c.pages[0].buttons.erase(c.pages[0].buttons.begin() + 1); }},
        {"pages swapped", [](Config& c) { std::swap(c.pages[0], c.pages[1]); }},
        {"a page renamed", [](Config& c) { c.pages[0].id = "renamed"; }},
        {"a page added", [](Config& c) { c.pages.emplace_back(page("new", {group("g3")})); }},
        {"a page removed", [](Config& c) { c.pages.erase(c.pages.begin()); }},
        {"a page edited in place", [](Config& c) { c.pages[0].buttons = {group("g4")}; }},
    };
    // The local variable hides the deck() helper of the same name, hence the qualified call.
    Config deck = host_test::deck({page("home", {button("a"), group("g1")}), page("work", {button("b")})});
    InjectedGroupsIndex index;
    EXPECT_EQ(index.of(deck), DiscoveryGroupInjection::injectedGroups(deck));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The deck before stays alive until the index has followed the copy, so pages the step did
        // not touch are still shared between the two.
        Config next = deck;
        step.change(next);
        EXPECT_EQ(index.of(next), DiscoveryGroupInjection::injectedGroups(next));
        deck = std::move(next);
    }
    // A deck changed in place, with no copy sharing its pages but the index's.
    deck.pages[0].buttons.push_back(group("g5"));
    EXPECT_EQ(index.of(deck), DiscoveryGroupInjection::injectedGroups(deck));
}

}  // namespace
}  // namespace corvane
