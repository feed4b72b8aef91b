/*
 * Checks which live section data (dock, tabs, VS Code, Spaces) the coordinator sends to which
 * phone, and when. The tests serve a deck through the shared state, open phones with a set of
 * kinds already recorded as sent, call the coordinator and read the recorded deliveries. That
 * per-phone set links the calls: delivering a page or lacking data adds to it, while publishing
 * new data uses it to choose receivers. Clearing the deliveries between steps leaves the recorded
 * kinds in place, so later steps in a test depend on earlier ones.
 */
#include "tests/host/config/PublicationFixture.h"

namespace corvane {
namespace {

using host_test::button;
using host_test::deck;
using host_test::hiddenPage;
using host_test::Kinds;
using host_test::page;
using host_test::withLiveLists;
using Strings = std::vector<std::string>;

using host_test::allLiveKinds;
using host_test::dock;
using host_test::spaces;
using host_test::tabs;
using host_test::vscode;

using LiveSectionDeliveryTest = host_test::PublicationTest;

TEST_F(LiveSectionDeliveryTest, ADeliveredPageBringsOnlyTheKindsThePhoneLacks) {
    // The page indexes matter below: 0 shows every live row, 1 shows Spaces and dock, and 2, 3 and
    // 4 show none, through absent chrome, chrome turned off and an empty row list.
    const Config served = withLiveLists(deck(
        {page("home", {button("a")}, PageChrome(true)), page("rows", {button("b")}, PageChrome{spaces, dock}),
         page("plain", {button("c")}), page("off", {}, PageChrome(false)), page("none", {}, PageChrome::fromRows({}))},
        allLiveKinds));
    serve(served);
    transport.setRunning(false);  // the server calls this while it answers a page request
    const QUuid p = phone("p", true, {dock});

    // The page shows dock and Spaces and the phone already holds dock, so Spaces alone is sent and
    // the record grows to both.
    coordinator.pageDelivered(served.pages[1], p);
    EXPECT_EQ(trace(), (Strings{"p:spaces_data"}));
    EXPECT_EQ(transport.sectionKindsSent(p), (Kinds{dock, spaces}));

    transport.clearDeliveries();
    // Page 1 comes last because it does have live rows, but the delivery above has already given
    // the phone both kinds.
    for (int index : {2, 3, 4, 1}) coordinator.pageDelivered(served.pages[index], p);
    EXPECT_TRUE(transport.deliveries().empty()) << "pages without live rows, or with none lacking";

    // Page 0 shows all four kinds; with dock and Spaces held, tabs and VS Code remain.
    coordinator.pageDelivered(served.pages[0], p);
    EXPECT_EQ(trace(), (Strings{"p:tabs_data", "p:vscode_data"}));
    EXPECT_EQ(transport.sectionKindsSent(p), allLiveKinds);
    expectSectionDataRecordedFirst();

    transport.clearDeliveries();
    coordinator.pageDelivered(served.pages[0], QUuid::createUuid());
    EXPECT_TRUE(transport.deliveries().empty()) << "a connection that is not open";
}

TEST_F(LiveSectionDeliveryTest, APageShowingOnlyWhatThePhoneHoldsSendsNothing) {
    serve(withLiveLists(deck({page("home", {}, PageChrome(true))}, {vscode})));
    const QUuid p = phone("p", true, {vscode});
    // The page shows every row, but the deck enables VS Code alone, which the phone holds. The
    // kinds that are not enabled do not count as lacking.
    coordinator.pageDelivered(state.effective()->pages[0], p);
    EXPECT_TRUE(transport.deliveries().empty());
}

TEST_F(LiveSectionDeliveryTest, LackingSectionDataReachesEveryAuthenticatedPhoneWithoutIt) {
    serve(withLiveLists(deck({page("home", {button("a")}), page("code", {}, PageChrome{vscode}),
                              hiddenPage("desktops", {}, PageChrome{spaces})},
                             {vscode, spaces})));
    const QUuid a = phone("a", true, {dock});
    phone("b", true, {vscode});
    phone("stranger", false);

    // Spaces is enabled and has data, but the one page showing it is hidden.
    coordinator.deliverLackingSectionData({spaces});
    EXPECT_TRUE(transport.deliveries().empty()) << "no visible page shows Spaces";

    // Of the three kinds asked for, VS Code passes: Spaces is on a hidden page and tabs is not
    // enabled. Phone b already holds VS Code and the stranger is not authenticated, which leaves
    // phone a.
    coordinator.deliverLackingSectionData({vscode, spaces, tabs});
    EXPECT_EQ(trace(), (Strings{"a:vscode_data"}));
    EXPECT_EQ(transport.sectionKindsSent(a), (Kinds{dock, vscode}));
    expectSectionDataRecordedFirst();

    transport.clearDeliveries();
    transport.setRunning(false);
    coordinator.deliverLackingSectionData({vscode});
    // Phones a and b hold VS Code by now, so without a new phone that lacks it the empty result
    // would say nothing about the stopped transport.
    phone("late");
    coordinator.deliverLackingSectionData({vscode});
    EXPECT_TRUE(transport.deliveries().empty()) << "needs a running transport";
}

TEST_F(LiveSectionDeliveryTest, NewLiveDataReachesTheAuthenticatedPhonesThatHoldTheKind) {
    // No deck is served in this test: the receivers of new data follow from authentication and the
    // recorded kinds. The stranger has every kind recorded and still gets nothing.
    const QUuid all = phone("all", true, allLiveKinds);
    phone("dock-only", true, {dock});
    phone("stranger", false, allLiveKinds);
    const std::map<std::string, std::int64_t> counts{{"Safari", 2}};

    coordinator.publishSpacesData({host_test::macSpace(1), host_test::macSpace(2)});
    coordinator.publishTabsData({host_test::browserTab(1), host_test::browserTab(2)}, counts);
    coordinator.publishVSCodeData({});
    coordinator.publishDockData({host_test::dockApp("com.apple.finder")});
    EXPECT_EQ(trace(),
              (Strings{"all:spaces_data", "all:tabs_data", "all:vscode_data", "all:dock_data", "dock-only:dock_data"}));
    // Index 1 is the tabs message, the second one published; the counts must travel with the tabs.
    EXPECT_EQ(transport.messagesTo(all)[1],
              (ServerMessage{ServerMessage::TabsData{{host_test::browserTab(1), host_test::browserTab(2)}, counts}}));

    transport.clearDeliveries();
    transport.setRunning(false);
    coordinator.publishDockData({});
    EXPECT_TRUE(transport.deliveries().empty());
}

TEST_F(LiveSectionDeliveryTest, AFullUpdateResendsEveryEnabledKindInTheFixedOrderToPhonesThatHadAny) {
    Config served = withLiveLists(deck({page("home", {button("a")})}, allLiveKinds));
    // VS Code stays enabled but has no window list, so there is nothing to send for it.
    served.vscodeWindows.reset();  // not loaded yet
    serve(served);
    const QUuid had = phone("had", true, {spaces});
    phone("never");
    coordinator.publishFull();
    // The order is dock, tabs, VS Code, Spaces, with VS Code skipped for want of data. One
    // recorded kind is enough for a phone to get all the enabled ones, even though the home page
    // has no chrome; a phone with none gets just the manifest and page.
    EXPECT_EQ(trace(), (Strings{"had:manifest_updated", "had:page_content", "had:dock_data", "had:tabs_data",
                                "had:spaces_data", "never:manifest_updated", "never:page_content"}));
    EXPECT_EQ(transport.sectionKindsSent(had), allLiveKinds) << "VS Code too, for when its windows arrive";
    expectSectionDataRecordedFirst();
}

TEST_F(LiveSectionDeliveryTest, APhoneKeepsAKindTheDeckStopsEnabling) {
    const Config withTabs = withLiveLists(deck({page("home", {}, PageChrome(true))}, {dock, tabs}));
    serve(withTabs);
    const QUuid p = phone("p");
    coordinator.deliverAfterAuthentication(p);
    // The page shows all four rows, but the deck enables two, and those are what gets recorded.
    // The rest of the test builds on this, hence the ASSERT.
    ASSERT_EQ(transport.sectionKindsSent(p), (Kinds{dock, tabs}));

    transport.clearDeliveries();
    serve(withLiveLists(deck({page("home", {}, PageChrome(true))}, {dock})));
    coordinator.publishFull();
    EXPECT_EQ(trace(), (Strings{"p:manifest_updated", "p:page_content", "p:dock_data"}));
    // Tabs are no longer sent, yet the record still lists them.
    EXPECT_EQ(transport.sectionKindsSent(p), (Kinds{dock, tabs}));

    transport.clearDeliveries();
    serve(withTabs);
    coordinator.pageDelivered(withTabs.pages[0], p);
    coordinator.deliverLackingSectionData({tabs});
    EXPECT_TRUE(transport.deliveries().empty()) << "re-enabled tabs are not lacking for a phone that holds them";
    // Because the record was kept, new tab data reaches the phone without any page delivery or
    // full update first.
    coordinator.publishTabsData({}, std::nullopt);
    EXPECT_EQ(trace(), (Strings{"p:tabs_data"}));
}

}  // namespace
}  // namespace corvane
