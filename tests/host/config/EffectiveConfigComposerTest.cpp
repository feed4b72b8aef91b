/*
 * Builds the effective deck from the configured one, the live lists and the port the server runs
 * on, and works out which live sections a deck enables and shows. Startup, a configuration change,
 * a reload and an edit each follow their own rule for where the lists and the port come from. The
 * fixtures use different marks for each source: port 9200 and entries numbered 9 for the
 * configured deck, port 9100 and other entries for the previous effective one. A value taken from
 * the wrong source therefore fails the comparison of whole decks.
 */
#include "host/config/EffectiveConfigComposer.h"
#include "tests/host/config/TestDecks.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace Composer = EffectiveConfigComposer;
using host_test::button;
using host_test::deck;
using host_test::dockApp;
using host_test::hiddenPage;
using host_test::macSpace;
using host_test::page;
using host_test::withLiveLists;
using Kinds = std::set<SectionType>;

using host_test::allLiveKinds;
using host_test::dock;
using host_test::spaces;
using host_test::tabs;
using host_test::vscode;

// ---- Kinds

TEST(EffectiveConfigComposerTest, AKindIsEnabledByItsBlockWhateverTheBlockHolds) {
    EXPECT_EQ(Composer::enabledKinds(deck({page("a", {})})), Kinds{});
    // The second argument of deck() gives the deck the blocks of the listed kinds, and a kind
    // counts as enabled once its block is there.
    EXPECT_EQ(Composer::enabledKinds(deck({page("a", {})}, allLiveKinds)), allLiveKinds);
    Config tabsOnly = deck({page("a", {})});
    tabsOnly.tabs = BrowserTabsConfig{};  // "tabs: {}"
    EXPECT_EQ(Composer::enabledKinds(tabsOnly), Kinds{tabs});
}

// A kind is shown only if it passes three filters: the deck enables it, the page's chrome asks for
// it, and the section order, where there is one, lists it. With every kind enabled, the flag true
// and the order buttons, dock, only the Dock is left.
TEST(EffectiveConfigComposerTest, APageShowsTheEnabledKindsItsChromeShowsInTheDecksSectionOrder) {
    struct Case {
        const char* name;
        std::optional<PageChrome> chrome;
        Kinds enabled;
        std::optional<std::vector<SectionType>> sectionOrder;
        Kinds shown;
    };
    const std::vector<Case> cases = {
        {"no chrome", std::nullopt, allLiveKinds, std::nullopt, {}},
        {"flag true", PageChrome(true), {dock, spaces}, std::nullopt, {dock, spaces}},
        {"flag false", PageChrome(false), allLiveKinds, std::nullopt, {}},
        {"rows of a kind not enabled", PageChrome{tabs}, {dock}, std::nullopt, {}},
        {"rows", PageChrome{vscode, tabs}, allLiveKinds, std::nullopt, {tabs, vscode}},
        {"empty rows", PageChrome::fromRows({}), allLiveKinds, std::nullopt, {}},
        {"kind left out of the section order",
         PageChrome(true),
         allLiveKinds,
         std::vector{SectionType::buttons, dock},
         {dock}},
    };
    for (const Case& c : cases) {
        Config config = deck({page("a", {button("x")}, c.chrome)}, c.enabled);
        config.sectionOrder = c.sectionOrder;
        EXPECT_EQ(Composer::shownKinds(config.pages[0], config), c.shown) << c.name;
        // The deck's only page is visible, so the answer for the whole deck must be that of the
        // page.
        EXPECT_EQ(Composer::shownKinds(config), c.shown) << c.name;
    }
}

TEST(EffectiveConfigComposerTest, TheDeckShowsTheKindsOfItsVisiblePagesOnly) {
    // The hidden page b asks for every kind. If it counted, the deck would show all of them
    // instead of the Dock from a and the spaces from c.
    const Config config = deck({page("a", {}, PageChrome{dock}), hiddenPage("b", {}, PageChrome(true)),
                                page("c", {}, PageChrome{spaces}), page("d", {})},
                               allLiveKinds);
    EXPECT_EQ(Composer::shownKinds(config), (Kinds{dock, spaces}));
    // Asked about directly, the hidden page still reports its kinds; hiding matters only when the
    // deck's pages are summed up.
    EXPECT_EQ(Composer::shownKinds(config.pages[1], config), allLiveKinds);
}

// ---- Composition. Each expectation is the base deck with only the port and the live lists
// set, so any other field that changed fails the comparison.

// A configured deck with every field the composer must keep, its own port 9200 and live
// lists of its own.
Config configuredDeck(const Kinds& enabled) {
    // The lists below are filled whatever kinds are enabled, so a test can see what becomes of a
    // list whose kind has no block.
    Config config = deck({page("home", {button("x")}, PageChrome(true))}, enabled);
    config.server.port = 9200;
    config.sectionOrder = std::vector{spaces, SectionType::buttons, dock};
    config.ai = AIConfig{};
    config.ai->llm.provider = "ollama";
    config.dockApps = std::vector{dockApp("configured.dock")};
    config.browserTabs = std::vector{host_test::browserTab(9)};
    config.browserTabCounts = std::map<std::string, std::int64_t>{{"Safari", 9}};
    config.vscodeWindows = std::vector{host_test::vscodeWindow(9)};
    config.macSpaces = std::vector{macSpace(9)};
    return config;
}

// The previous effective deck: running on port 9100 with one entry in every live list.
Config previousEffective() {
    // The page and button differ from those of the configured deck, so a composer that took pages
    // from the previous deck would be noticed.
    Config config = withLiveLists(deck({page("old", {button("y")})}, allLiveKinds));
    config.server.port = 9100;
    return config;
}

// The lists become absent, not empty. The comparisons tell the two apart, since an optional
// without a value is not equal to one holding an empty list.
void dropLiveLists(Config& config) {
    config.dockApps.reset();
    config.browserTabs.reset();
    config.browserTabCounts.reset();
    config.vscodeWindows.reset();
    config.macSpaces.reset();
}

TEST(EffectiveConfigComposerTest, StartupInitialAddsTheLoadedDockAppsToTheConfiguredDeck) {
    const Config configured = configuredDeck({dock});
    const std::vector loaded{dockApp("com.apple.finder")};

    Config expected = configured;
    expected.dockApps = loaded;
    EXPECT_EQ(Composer::startupInitial(configured, loaded), expected);
    // An absent list means that no Dock apps were loaded, and the deck keeps its own
    // "configured.dock". The empty list further down is a loaded result and replaces it.
    EXPECT_EQ(Composer::startupInitial(configured, std::nullopt), configured);

    expected.dockApps = std::vector<DockApp>{};
    EXPECT_EQ(Composer::startupInitial(configured, std::vector<DockApp>{}), expected) << "an empty Dock stays present";
}

TEST(EffectiveConfigComposerTest, StartupRuntimeTakesTheLoadedListsOfTheKindsTheCapturedDeckEnables) {
    const Config captured = configuredDeck({dock, tabs, spaces});
    // The loaded Dock app and VS Code window are there to be ignored. The missing tab counts are
    // not: tabs are enabled, so the deck's own count of 9 for Safari must go.
    const Composer::RuntimeSections sections{.dockApps = std::vector{dockApp("loaded.dock")},
                                             .browserTabs = std::vector{host_test::browserTab(1)},
                                             .browserTabCounts = std::nullopt,
                                             .vscodeWindows = std::vector{host_test::vscodeWindow(1)},
                                             .macSpaces = std::vector{macSpace(2)}};
    Config expected = captured;  // the Dock apps and, VS Code not enabled, its windows stay
    expected.browserTabs = sections.browserTabs;
    expected.browserTabCounts.reset();
    expected.macSpaces = sections.macSpaces;
    EXPECT_EQ(Composer::startupRuntime(captured, sections), expected);

    // With nothing loaded, the tabs and spaces become absent as enabled kinds. The Dock apps and
    // VS Code windows are still the deck's own, as expected is carried on from the first case.
    expected.browserTabs.reset();
    expected.macSpaces.reset();
    EXPECT_EQ(Composer::startupRuntime(captured, {}), expected) << "enabled kinds that were not loaded become absent";
}

TEST(EffectiveConfigComposerTest, ConfiguredChangeCarriesEveryListOfThePreviousDeckOverAndPinsTheRunningPort) {
    const Config configured = configuredDeck({});
    const Config previous = previousEffective();

    Config expected = configured;
    // The lists written in the configured deck do not get through, even when there is no previous
    // deck to take others from. Port 0 stands for no running server and leaves the deck's own
    // 9200.
    dropLiveLists(expected);
    EXPECT_EQ(Composer::configuredChange(configured, 0, std::nullopt), expected) << "no previous, no server";

    expected.server.port = 9100;
    EXPECT_EQ(Composer::configuredChange(configured, 9100, std::nullopt), expected);

    expected = withLiveLists(configured);  // the same entries as the previous deck
    // The port passed in differs from both 9200 and the previous deck's 9100, which shows that the
    // argument wins.
    expected.server.port = 9300;
    EXPECT_EQ(Composer::configuredChange(configured, 9300, previous), expected)
        << "lists of kinds no longer enabled are carried over too";
}

TEST(EffectiveConfigComposerTest, ReloadTakesTheReloadedDockAndThePreviousListsOfTheKindsStillEnabled) {
    const Config configured = configuredDeck({dock, tabs, spaces});
    const Config previous = previousEffective();
    const std::vector loaded{dockApp("reloaded.dock")};

    // The tabs with their counts and the spaces come from the previous deck, while the Dock comes
    // from the reloaded list and not from the previous one.
    Config expected = withLiveLists(configured);
    expected.server.port = 9100;
    expected.dockApps = loaded;
    expected.vscodeWindows.reset();  // its block was removed
    EXPECT_EQ(Composer::reload(configured, 9100, loaded, previous), expected);

    // Port 0 gives the configured 9200 back. Without a previous deck only the freshly loaded Dock
    // can be filled in; the enabled tabs and spaces become absent.
    expected.server.port = 9200;
    dropLiveLists(expected);
    expected.dockApps = loaded;
    EXPECT_EQ(Composer::reload(configured, 0, loaded, std::nullopt), expected) << "no previous, no server";

    // Only tabs are enabled here, so the reloaded Dock list is dropped although it was passed in,
    // and the spaces of the previous deck go too.
    const Config withoutDock = configuredDeck({tabs});
    expected = withLiveLists(withoutDock);
    expected.server.port = 9100;
    expected.dockApps.reset();
    expected.vscodeWindows.reset();
    expected.macSpaces.reset();
    EXPECT_EQ(Composer::reload(withoutDock, 9100, loaded, previous), expected) << "Dock apps only while enabled";

    const Config plain = configuredDeck({});
    expected = plain;
    dropLiveLists(expected);
    expected.server.port = 9100;
    EXPECT_EQ(Composer::reload(plain, 9100, loaded, previous), expected) << "a deck without live blocks";
}

// No port is passed to this call: 9100 comes from the previous effective deck, and without one the
// configured 9200 stays. The Dock apps also come from the previous deck, unlike on a reload, where
// they are loaded anew.
TEST(EffectiveConfigComposerTest, AfterEditKeepsThePreviousPortAndTheListsOfTheKindsStillEnabled) {
    const Config configured = configuredDeck({dock, vscode});
    Config expected = withLiveLists(configured);
    expected.server.port = 9100;
    expected.browserTabs.reset();
    expected.browserTabCounts.reset();
    expected.macSpaces.reset();
    EXPECT_EQ(Composer::afterEdit(configured, previousEffective()), expected);

    expected = configured;
    dropLiveLists(expected);
    EXPECT_EQ(Composer::afterEdit(configured, std::nullopt), expected) << "the deck's own port, no lists";

    const Config plain = configuredDeck({});
    expected = plain;
    dropLiveLists(expected);
    expected.server.port = 9100;
    EXPECT_EQ(Composer::afterEdit(plain, previousEffective()), expected) << "a deck without live blocks";
}

// An absent section means "leave this list alone", and a present one replaces the list even when
// it is empty. Enabled kinds play no part in the cases here, as the deck enables all of them.
TEST(EffectiveConfigComposerTest, ReplacingRuntimeSectionsReplacesThePresentListsOnly) {
    const Config config = withLiveLists(deck({page("a", {})}, allLiveKinds));

    Config expected = config;
    expected.macSpaces = std::vector{macSpace(3), macSpace(4)};
    EXPECT_EQ(Composer::replacingRuntimeSections({.macSpaces = expected.macSpaces}, config), expected);

    expected = config;
    // The empty tab list is present and so replaces the old tabs. The counts are reset along with
    // it although the sections do not mention them, so old counts cannot remain beside new tabs.
    expected.browserTabs = std::vector<BrowserTab>{};
    expected.browserTabCounts.reset();
    EXPECT_EQ(Composer::replacingRuntimeSections({.browserTabs = expected.browserTabs}, config), expected)
        << "the counts go with the tabs, absent ones too";

    const Composer::RuntimeSections all{.dockApps = std::vector{dockApp("d")},
                                        .browserTabs = std::vector{host_test::browserTab(5)},
                                        .browserTabCounts = std::map<std::string, std::int64_t>{{"Safari", 5}},
                                        .vscodeWindows = std::vector<VSCodeWindow>{},
                                        .macSpaces = std::vector{macSpace(5)}};
    // All five lists are set anew here, so nothing of the previous expectation is left in this
    // one.
    expected.dockApps = all.dockApps;
    expected.browserTabs = all.browserTabs;
    expected.browserTabCounts = all.browserTabCounts;
    expected.vscodeWindows = all.vscodeWindows;
    expected.macSpaces = all.macSpaces;
    EXPECT_EQ(Composer::replacingRuntimeSections(all, config), expected);
    EXPECT_EQ(Composer::replacingRuntimeSections({}, config), config);
}

TEST(EffectiveConfigComposerTest, ReplacingDockAppsOrSpacesReplacesThatListOnly) {
    const Config config = withLiveLists(deck({page("a", {})}, allLiveKinds));
    Config expected = config;
    expected.dockApps = std::vector<DockApp>{};
    // The braces are an empty list here, and the result holds it as present but empty. The empty
    // sections at the end of the test above, by contrast, changed nothing.
    EXPECT_EQ(Composer::replacingDockApps({}, config), expected);

    expected = config;
    expected.macSpaces = std::vector{macSpace(7)};
    EXPECT_EQ(Composer::replacingMacSpaces({macSpace(7)}, config), expected);
}

}  // namespace
}  // namespace corvane
