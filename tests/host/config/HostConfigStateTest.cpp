/*
 * Holds the configured and the effective deck, announces each install by a signal before and one
 * after storing, and keeps two lookups up to date: the page holding a button, and the injected
 * groups of the configured deck. The tests install one deck after another into a single state, so
 * the lookups have to move on from what they knew. After an install they are compared with a walk
 * of the whole deck or with answers worked out by hand.
 */
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/HostConfigState.h"
#include "tests/host/config/TestDecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using host_test::button;
using host_test::deck;
using host_test::hiddenPage;
using host_test::page;

// Each install announces the new deck while the old one is still stored, then stores it and
// says so; the other deck is untouched.
TEST(HostConfigStateTest, InstallsAnnounceTheNewDeckBeforeStoringIt) {
    HostConfigState state;
    // This is the same object seen through its reading interface, so what is installed through the
    // state shows up here.
    const HostConfigReading& reading = state;
    EXPECT_FALSE(reading.configured());
    EXPECT_FALSE(reading.effective());

    // All four handlers write to one list, which makes the order across the signals visible as
    // well as how often each one is sent.
    std::vector<std::string> events;
    QObject::connect(&state, &HostConfigState::configuredWillChange, [&](const Config& newValue) {
        // The handler reads the state while the signal is being sent. On the second install it
        // must still find "first" stored although it is told of "second".
        events.push_back("configured will change to " + newValue.pages[0].id +
                         ", stored: " + (state.configured() ? state.configured()->pages[0].id : "none"));
    });
    QObject::connect(&state, &HostConfigState::configuredChanged,
                     [&] { events.push_back("configured changed to " + state.configured()->pages[0].id); });
    QObject::connect(&state, &HostConfigState::effectiveWillChange, [&](const Config& newValue) {
        events.push_back("effective will change to " + newValue.pages[0].id +
                         ", stored: " + (state.effective() ? state.effective()->pages[0].id : "none"));
    });
    QObject::connect(&state, &HostConfigState::effectiveChanged,
                     [&] { events.push_back("effective changed to " + state.effective()->pages[0].id); });

    state.installConfigured(deck({page("first", {})}));
    state.installConfigured(deck({page("second", {})}));
    state.installEffective(deck({page("served", {})}));

    EXPECT_EQ(events, (std::vector<std::string>{
                          "configured will change to first, stored: none",
                          "configured changed to first",
                          "configured will change to second, stored: first",
                          "configured changed to second",
                          "effective will change to served, stored: none",
                          "effective changed to served",
                      }));
    EXPECT_EQ(reading.configured()->pages[0].id, "second");
    EXPECT_EQ(reading.effective()->pages[0].id, "served");
}

// The pages that hold each id, whether as a button, a group member or on a hidden page; the
// first one wins. The state's index follows each install of the effective deck.
TEST(HostConfigStateTest, FindsThePageHoldingAButtonInTheDeckServedNow) {
    // The id "tools" belongs to the group and not to a button, so looking it up finds no page,
    // while its member "hammer" is found on the group's page.
    ButtonGroup group{.id = "tools", .buttons = {button("hammer")}};
    const Config first = deck({page("home", {button("a"), group}), hiddenPage("secret", {button("b")}),
                               page("more", {button("a"), button("c")})});
    HostConfigState state;
    const HostConfigReading& reading = state;
    EXPECT_EQ(reading.effectivePageHoldingButton("a"), std::nullopt) << "no deck is served";
    state.installEffective(first);
    // The button "a" is on pages 0 and 2, and the answer is 0. The hidden page counts as a place
    // like the others, which gives "b" place 1 and "c" place 2.
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
        {"a", 0}, {"hammer", 0}, {"tools", std::nullopt}, {"b", 1}, {"c", 2}, {"nothing", std::nullopt}};
    for (const auto& [id, expected] : cases) {
        EXPECT_EQ(reading.effectivePageHoldingButton(id), expected) << id;
        // The plain walk has to give the same answer, as the next test uses it as the reference
        // for the index.
        EXPECT_EQ(DeckButtonIndex::scan(first, id), expected) << id;
    }

    // The button "c" moves from place 2 to 0 and "a" is gone, so nothing of the deck before may be
    // left in the index.
    state.installEffective(deck({page("only", {button("c")})}));
    EXPECT_EQ(reading.effectivePageHoldingButton("a"), std::nullopt);
    EXPECT_EQ(reading.effectivePageHoldingButton("c"), 0u);
}

// Each install moves the index on from the deck before. Through live lists alone, a renamed
// button, ids that two pages hold and a page more, every id stays where a walk finds it.
TEST(HostConfigStateTest, TheButtonIndexFollowsEachInstall) {
    Config served = deck({page("home", {button("a"), ButtonGroup{.id = "tools", .buttons = {button("b")}}}),
                          page("two", {button("c")}), page("three", {button("d")}), page("four", {button("e")}),
                          page("five", {button("f")})});
    HostConfigState state;
    state.installEffective(served);
    // The changes add up on one deck. "a" is added to page 4 and then taken from page 0, so its
    // answer must move from 0 to 4. "f" starts on page 4 and is added to page 2, which becomes its
    // first holder; clearing page 4 then leaves "f" at 2 and "a" nowhere.
    const std::vector<std::pair<std::string, std::function<void(Config&)>>> changes = {
        {"live lists", [](Config& d) { d.dockApps = std::vector<DockApp>{dockApp("files")}; }},
        {"renamed", [](Config& d) { d.pages[1].buttons[0] = button("g"); }},
        {"member renamed",
         [](Config& d) { d.pages[0].buttons[1] = ButtonGroup{.id = "tools", .buttons = {button("h")}}; }},
        {"held by a later page too", [](Config& d) { d.pages[4].buttons.push_back(button("a")); }},
        {"the first holder lets go", [](Config& d) { d.pages[0].buttons.erase(d.pages[0].buttons.begin()); }},
        {"held by an earlier page too", [](Config& d) { d.pages[2].buttons.push_back(button("f")); }},
        {"the later holder lets go", [](Config& d) { d.pages[4].buttons.clear(); }},
        {"a page more", [](Config& d) { d.pages.push_back(page("six", {button("x")})); }},
    };
    for (const auto& [step, change] : changes) {
        change(served);
        state.installEffective(served);
        // Every id is looked up after every change, touched or not, because a change to one page
        // must not disturb the answers for the others. "x" has no page until the last step, and
        // "tools" never has one, being a group.
        for (const std::string id : {"a", "b", "c", "d", "e", "f", "g", "h", "x", "tools"})
            EXPECT_EQ(state.effectivePageHoldingButton(id), DeckButtonIndex::scan(served, id)) << step << ": " << id;
    }
}

// The configured deck's injected groups follow each install: a page changed, a deck replaced,
// a group discovered on another page.
TEST(HostConfigStateTest, TheInjectedGroupsFollowEachInstall) {
    // The provider is what makes this group count as injected.
    const ButtonGroup discovered{.id = "git", .buttons = {button("g1")}, .provider = "git"};
    HostConfigState state;
    EXPECT_TRUE(state.configuredInjectedGroups().empty());
    Config configured = deck({page("home", {button("a"), discovered}), page("work", {button("b")})});
    state.installConfigured(configured);
    EXPECT_EQ(state.configuredInjectedGroups(), DiscoveryGroupInjection::injectedGroups(configured));
    // The second entry is the discovered group, so only the button "a" is left on the page and no
    // injected group in the deck.
    configured.pages[0].buttons.erase(configured.pages[0].buttons.begin() + 1);
    state.installConfigured(configured);
    EXPECT_TRUE(state.configuredInjectedGroups().empty());
    state.installConfigured(deck({page("other", {discovered})}));
    // The result has one entry for each page with injected groups, and here that is the single
    // page "other".
    EXPECT_EQ(state.configuredInjectedGroups().size(), 1u);
    // This goes back to the earlier deck, whose first page lost its group, and puts the group on
    // "work" instead. The lookup must name that page and neither "home" nor "other".
    configured.pages[1].buttons.push_back(discovered);
    state.installConfigured(configured);
    EXPECT_EQ(state.configuredInjectedGroups(), DiscoveryGroupInjection::injectedGroups(configured));
}

}  // namespace
}  // namespace corvane
