/*
 * Takes a chrome-section loader through a series of deck changes and checks which live sources it
 * reads, what ends up in the effective deck and which phones are sent data. A test opens its
 * phones, installs a first deck with startWith and then calls change, which returns after the
 * event loop has run, so results can be checked at once. The simulated sources count their loads,
 * and the tabs source can be held to keep one refresh open across later changes. The last two
 * tests skip these helpers to cover missing decks and the direct start-up load.
 */
#include "host/config/ChromeSectionDataLoader.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/config/HostConfigState.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/RecordingDeliveryTransport.h"
#include "tests/host/support/simulated/SimulatedLiveSections.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::deck;
using host_test::page;
using Kinds = std::set<SectionType>;
using Types = std::vector<std::string>;

// The loader over simulated live sources, publishing through a recording transport. Decks
// change as the app changes them: the configured deck is installed, then the effective deck
// recomposed from it.
class ChromeSectionDataLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dock.setApps({host_test::dockApp("org.example.Files")});
        // The tabs result has two parts, the list and the counts per browser, which land in
        // browserTabs and browserTabCounts.
        tabs.setResult({{host_test::browserTab(1)}, {{"Safari", 1}}});
        vscode.setWindows({host_test::vscodeWindow(0)});
        spaces.setSpaces({host_test::macSpace(1), host_test::macSpace(2)});
    }

    // The first deck, with the live lists of the kinds it enables loaded; the loader follows
    // from here.
    void startWith(Config config) {
        // The configured deck goes in before the live lists are filled, so only the effective deck
        // carries them.
        state.installConfigured(config);
        if (config.dock) config.dockApps = dock.dockApps();
        if (config.tabs) config.browserTabs = std::vector{host_test::browserTab(1)};
        if (config.vscode) config.vscodeWindows = std::vector{host_test::vscodeWindow(0)};
        if (config.spaces) config.macSpaces = std::vector{host_test::macSpace(1)};
        state.installEffective(std::move(config));
        // Starting after both installs makes this deck the one later changes are compared with.
        // Kinds it already enables are therefore not loaded again.
        loader.start();
    }

    // The deck changes, and the refreshes it starts run as far as they can.
    void change(Config config) {
        state.installConfigured(config);
        state.installEffective(EffectiveConfigComposer::configuredChange(std::move(config), 0, state.effective()));
        // Events run only after both installs, so a refresh queued by the change finds the
        // effective deck that belongs to it.
        QCoreApplication::processEvents();
    }

    Types typesTo(const QUuid& phone) const { return transport.typesTo(phone); }

    // The loader and the publication are built from the members above them. Members are destroyed
    // in reverse order, so the loader goes first; keep this order when adding one.
    HostConfigState state;
    host_test::RecordingDeliveryTransport transport;
    ConfigPublicationCoordinator publication{state, &transport};
    SimulatedDockApps dock;
    SimulatedBrowserTabs tabs;
    SimulatedVSCodeWindows vscode;
    SimulatedSpaces spaces;
    ChromeSectionDataLoader loader{state, dock, tabs, vscode, spaces, publication};
};

// The home page is the same in both decks, so enabling vscode is the only trigger. Data of a newly
// enabled kind goes to both authenticated phones, whether or not they opened with that kind.
TEST_F(ChromeSectionDataLoaderTest, ANewlyEnabledKindIsLoadedInstalledAndServed) {
    const QUuid follower = transport.open(true, {SectionType::vscode});
    const QUuid lacking = transport.open(true);
    const QUuid unauthenticated = transport.open(false);
    startWith(deck({page("home", {host_test::button("a")}, PageChrome(true))}));
    // Capturing starts after startWith, so the exact list below holds only what the change logs.
    host_test::LogCapture log;
    change(deck({page("home", {host_test::button("a")}, PageChrome(true))}, {SectionType::vscode}));
    EXPECT_EQ(log.messages("ChromeSectionDataLoader"),
              (std::vector<QString>{"Loading chrome sections: vscode", "Loaded 1 VS Code windows"}));
    EXPECT_EQ(state.effective()->vscodeWindows, std::vector{host_test::vscodeWindow(0)});
    EXPECT_EQ(typesTo(follower), Types{"vscode_data"});
    EXPECT_EQ(typesTo(lacking), Types{"vscode_data"});
    EXPECT_TRUE(typesTo(unauthenticated).empty());
    EXPECT_EQ(tabs.loads() + spaces.loads() + dock.loads(), 0);
}

TEST_F(ChromeSectionDataLoaderTest, ANewlyShownRowOfALoadedKindOnlyServesThePhonesThatLackIt) {
    const QUuid follower = transport.open(true, {SectionType::vscode});
    const QUuid lacking = transport.open(true);
    startWith(deck({page("home", {}), page("work", {})}, {SectionType::vscode}));
    // A new page showing tabs and dock counts for nothing; the kept page's new row does.
    change(
        deck({page("home", {}, PageChrome{SectionType::vscode}), page("work", {}), page("new", {}, PageChrome(true))},
             {SectionType::vscode}));
    // The list is already in the effective deck, so the new row is served from there without
    // asking the source.
    EXPECT_EQ(vscode.loads(), 0);
    EXPECT_TRUE(typesTo(follower).empty());
    EXPECT_EQ(typesTo(lacking), Types{"vscode_data"});

    transport.clearDeliveries();
    change(
        deck({page("home", {}, PageChrome{SectionType::vscode}), page("work", {}), page("newer", {}, PageChrome(true))},
             {SectionType::vscode, SectionType::dock}));
    // Loads are counted from the start of the test, so 1 also shows that the first change, whose
    // new page shows the dock, loaded nothing.
    EXPECT_EQ(dock.loads(), 1) << "dock is newly enabled";
}

// A kind that stays enabled is reloaded when its own settings change. Only the labels differ
// between the two decks here.
TEST_F(ChromeSectionDataLoaderTest, ASpacesLabelChangeReloadsOnlyTheSpaces) {
    const QUuid follower = transport.open(true, {SectionType::spaces, SectionType::dock});
    const QUuid other = transport.open(true, {SectionType::dock});
    Config config = deck({page("home", {}, PageChrome(true))}, {SectionType::spaces, SectionType::dock});
    startWith(config);
    config.spaces->labels = std::map<std::string, std::string>{{"1", "Mail"}};
    change(config);
    EXPECT_EQ(spaces.loads(), 1);
    EXPECT_EQ(spaces.config(), config.spaces);
    EXPECT_EQ(dock.loads(), 0);
    ASSERT_EQ(typesTo(follower), Types{"spaces_data"});
    EXPECT_EQ(state.effective()->macSpaces->front().label, "Mail");
    // A reload reaches the phones that opened with the kind. This phone lacks spaces and still
    // gets nothing, unlike a phone lacking a kind that has just been enabled.
    EXPECT_TRUE(typesTo(other).empty());
}

TEST_F(ChromeSectionDataLoaderTest, KindsEnabledTogetherAreLoggedInTextOrderAndTheDockLoadsFirst) {
    startWith(deck({page("home", {}, PageChrome(true))}));
    // Holding before the change parks the tabs load, so the dock count below is read while the
    // tabs are still pending.
    tabs.held().hold();
    host_test::LogCapture log;
    change(deck({page("home", {}, PageChrome(true))}, {SectionType::tabs, SectionType::dock}));
    EXPECT_EQ(log.messages("ChromeSectionDataLoader").front(), "Loading chrome sections: dock, tabs");
    EXPECT_EQ(dock.loads(), 1);
    EXPECT_EQ(tabs.held().waiting(), 1u);
    tabs.held().release();
    EXPECT_EQ(state.effective()->dockApps, dock.dockApps());
    EXPECT_EQ(state.effective()->browserTabs, std::vector{host_test::browserTab(1)});
    EXPECT_EQ(state.effective()->browserTabCounts, (std::map<std::string, std::int64_t>{{"Safari", 1}}));
}

// A refresh must add its own lists to the deck in force when it finishes. If the tabs refresh
// installed onto the deck it started from, the VS Code windows loaded meanwhile would be lost.
TEST_F(ChromeSectionDataLoaderTest, OverlappingRefreshesEachInstallOntoTheLatestDeck) {
    const QUuid phone = transport.open(true, {SectionType::tabs, SectionType::vscode});
    startWith(deck({page("home", {}, PageChrome(true))}));
    tabs.held().hold();
    change(deck({page("home", {}, PageChrome(true))}, {SectionType::tabs}));
    ASSERT_EQ(tabs.held().waiting(), 1u);
    // While the tabs load, VS Code is enabled too and its refresh completes first.
    change(deck({page("home", {}, PageChrome(true))}, {SectionType::tabs, SectionType::vscode}));
    EXPECT_EQ(state.effective()->vscodeWindows, std::vector{host_test::vscodeWindow(0)});
    EXPECT_FALSE(state.effective()->browserTabs);
    tabs.held().release();
    EXPECT_EQ(state.effective()->vscodeWindows, std::vector{host_test::vscodeWindow(0)});
    EXPECT_EQ(state.effective()->browserTabs, std::vector{host_test::browserTab(1)});
    // Deliveries follow the order of completion: the tabs load started first but is sent last.
    EXPECT_EQ(typesTo(phone), (Types{"vscode_data", "tabs_data"}));
}

TEST_F(ChromeSectionDataLoaderTest, DataOfAKindTheLatestDeckNoLongerEnablesIsDropped) {
    const QUuid phone = transport.open(true, {SectionType::tabs, SectionType::spaces});
    startWith(deck({page("home", {}, PageChrome(true))}));
    tabs.held().hold();
    change(deck({page("home", {}, PageChrome(true))}, {SectionType::tabs}));
    change(deck({page("home", {}, PageChrome(true))}, {SectionType::tabs, SectionType::spaces}));
    // The second deck still enables tabs, whose list has not arrived yet. The load under way
    // covers it, so one is waiting and not two.
    EXPECT_EQ(tabs.held().waiting(), 1u);
    change(deck({page("home", {}, PageChrome(true))}, {SectionType::spaces}));
    tabs.held().release();
    // The load finishes after the third deck has dropped tabs. Neither the list nor the counts may
    // appear, and the phone that opened with tabs is sent none.
    EXPECT_FALSE(state.effective()->browserTabs);
    EXPECT_FALSE(state.effective()->browserTabCounts);
    EXPECT_TRUE(state.effective()->macSpaces);
    EXPECT_EQ(typesTo(phone), Types{"spaces_data"});
}

TEST_F(ChromeSectionDataLoaderTest, WithoutAPreviousDeckOrAnEffectiveOneNothingHappens) {
    loader.start();
    // The state is set directly and not through change, which would install an effective deck too.
    // This first deck has no predecessor, so its dock does not count as newly enabled.
    state.installConfigured(deck({page("home", {}, PageChrome(true))}, {SectionType::dock}));
    QCoreApplication::processEvents();
    EXPECT_EQ(dock.loads(), 0);

    // Newly enabled, but no effective deck to install onto.
    state.installConfigured(deck({page("home", {}, PageChrome(true))}, {SectionType::dock, SectionType::tabs}));
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs.loads(), 0);
    EXPECT_TRUE(transport.deliveries().empty());
}

// The start-up path returns the lists to its caller and needs neither start() nor an installed
// deck. Kinds that were not requested stay empty.
TEST_F(ChromeSectionDataLoaderTest, StartUpLoadsOfTheRequestedKindsOnly) {
    const Config config = deck({page("home", {})}, {SectionType::spaces, SectionType::tabs});
    const auto sections = host_test::run(loader.loadRuntimeSections({SectionType::spaces, SectionType::tabs}, config));
    EXPECT_FALSE(sections.dockApps);
    EXPECT_FALSE(sections.vscodeWindows);
    EXPECT_EQ(sections.browserTabs, std::vector{host_test::browserTab(1)});
    EXPECT_EQ(sections.browserTabCounts, (std::map<std::string, std::int64_t>{{"Safari", 1}}));
    EXPECT_EQ(sections.macSpaces->size(), 2u);
    // The spaces source must get the settings of the deck passed in, as the state holds none here.
    EXPECT_EQ(spaces.config(), config.spaces);
    EXPECT_EQ(loader.loadDockApps(), dock.dockApps());
}

}  // namespace
}  // namespace corvane
