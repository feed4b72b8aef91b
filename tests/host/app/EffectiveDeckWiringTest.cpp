/*
 * Checks how the deck served to phones is composed from the configured deck, the live section
 * lists and the running server's port, and which messages each change sends. The configuration
 * service, the loader, the publication and the wiring share one state object; simulated sources
 * supply the live lists and a recording transport keeps the deliveries. A typical test starts the
 * deck, opens phones, changes the deck or a live list, then compares the effective deck and the
 * ordered trace. The dock is read as the wiring starts, while the other sections need a turn of
 * the event loop.
 */
#include "host/app/EffectiveDeckWiring.h"
#include "host/config/ChromeSectionDataLoader.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "tests/host/config/ConfigServiceFixture.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/RecordingDeliveryTransport.h"
#include "tests/host/support/simulated/SimulatedLiveSections.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::deckText;
using Types = std::vector<std::string>;

// A deck whose first page shows every live row; the blocks of `rest` enable them.
std::string liveDeck(const std::string& label, const std::string& rest) {
    // The label is inserted as raw text, so a caller can smuggle in more YAML: "Renamed\n      -
    // id: b3" yields the label Renamed plus a button b3 between b1 and b2.
    return deckText("  - id: home\n    chrome: true\n    buttons:\n      - id: b1\n        label: " + label +
                        "\n"
                        "      - id: b2\n  - id: work\n    buttons:\n      - id: w1\n",
                    rest);
}

// A block may be empty: its presence is what turns the section on.
const std::string allBlocks = "dock: {}\ntabs: {}\nvscode: {}\nspaces: {}\n";

// The configuration service on a temporary home, the wiring over it, publishing through a
// recording transport, with simulated live sources.
class EffectiveDeckWiringTest : public host_test::ConfigServiceTest {
protected:
    void SetUp() override {
        // The sources are filled before any deck starts, because the wiring reads the dock as soon
        // as it is started.
        dock.setApps({host_test::dockApp("org.example.Files")});
        tabs.setResult({{host_test::browserTab(1)}, {{"Safari", 1}}});
        vscode.setWindows({host_test::vscodeWindow(0)});
        spaces.setSpaces({host_test::macSpace(1)});
    }

    // Sets the service up and runs the start-up wiring, as the app does once it is ready.
    void startUp(const std::string& deck) {
        writeDeck(deck);
        startService();
        // A failure here ends startUp() but not the test that called it.
        ASSERT_TRUE(state.configured());
        wiring.start();
        // Runs the task that loads the sections other than the dock.
        QCoreApplication::processEvents();
    }

    ConfigService& makeService() {
        service = std::make_unique<ConfigService>(state, collaborators());
        return *service;
    }

    // Every delivery in order, as "<phone>:<message type>".
    std::vector<std::string> trace() const {
        std::vector<std::string> lines;
        // names.at() throws for a connection it does not know, so phones whose deliveries are
        // traced have to be opened through phone().
        for (const auto& delivery : transport.deliveries()) {
            lines.push_back(names.at(delivery.connection) + ":" + std::string(delivery.message.tag()));
        }
        return lines;
    }

    // `kinds` are the live sections the phone follows; by default it follows none.
    QUuid phone(const std::string& name, bool authenticated = true, std::set<SectionType> kinds = {}) {
        const QUuid id = transport.open(authenticated, std::move(kinds));
        names[id] = name;
        return id;
    }

    // Initialised by a call so that the service exists before the members below bind to it. The
    // state and the service pointer belong to the base class and are therefore built already.
    ConfigService& configService = makeService();
    host_test::RecordingDeliveryTransport transport;
    std::map<QUuid, std::string> names;
    ConfigPublicationCoordinator publication{state, &transport};
    SimulatedDockApps dock;
    SimulatedBrowserTabs tabs;
    SimulatedVSCodeWindows vscode;
    SimulatedSpaces spaces;
    ChromeSectionDataLoader loader{state, dock, tabs, vscode, spaces, publication};
    // Read through the callback at composition time, so a test can change it after the wiring is
    // built. With 0 the effective port is the default one here; with 9300 it is 9300.
    std::int64_t serverPort = 0;
    EffectiveDeckWiring wiring{{.state = state,
                                .configService = configService,
                                .publication = publication,
                                .loader = loader,
                                .dock = dock,
                                .spaces = spaces,
                                .serverPort = [this] { return serverPort; }}};
};

TEST_F(EffectiveDeckWiringTest, StartUpComposesTheFirstDeckWithTheDockThenLoadsTheOtherSections) {
    phone("follower", true, {SectionType::dock, SectionType::tabs, SectionType::vscode, SectionType::spaces});
    // startUp() is not used here because it runs the event loop, and the moment before that is
    // what the next checks look at.
    writeDeck(liveDeck("One", allBlocks));
    startService();
    wiring.start();
    EXPECT_EQ(state.effective()->dockApps, dock.dockApps());
    EXPECT_FALSE(state.effective()->browserTabs) << "the other sections load in a task of their own";
    QCoreApplication::processEvents();
    const Config& effective = *state.effective();
    EXPECT_EQ(effective.pages, state.configured()->pages);
    EXPECT_EQ(effective.server.port, ServerConfig::defaultPort);
    EXPECT_EQ(effective.dockApps, dock.dockApps());
    EXPECT_EQ(effective.browserTabs, std::vector{host_test::browserTab(1)});
    EXPECT_EQ(effective.vscodeWindows, std::vector{host_test::vscodeWindow(0)});
    EXPECT_EQ(effective.macSpaces, std::vector{host_test::macSpace(1)});
    // Loading the other sections must not read the dock a second time.
    EXPECT_EQ(dock.loads(), 1);
    EXPECT_EQ(trace(),
              (Types{"follower:dock_data", "follower:tabs_data", "follower:vscode_data", "follower:spaces_data"}));
}

TEST_F(EffectiveDeckWiringTest, ADesktopChangeOfTheDockOrSpacesReplacesTheirListAndReachesTheirFollowers) {
    phone("follower", true, {SectionType::dock, SectionType::spaces});
    const std::vector<DockApp> apps{host_test::dockApp("org.example.Mail")};
    const std::vector<MacSpace> twoSpaces{host_test::macSpace(1), host_test::macSpace(2)};
    // No deck has been started yet, so there is no effective deck to put these lists into.
    wiring.dockAppsChanged(apps);
    wiring.spacesChanged(twoSpaces);
    EXPECT_FALSE(state.effective()) << "before the first effective deck a change is dropped";
    EXPECT_TRUE(trace().empty());

    startUp(liveDeck("One", allBlocks));
    transport.clearDeliveries();
    // A copy, not a reference: the two calls below change the effective deck, and comparing whole
    // configurations shows that nothing but the two lists changed.
    const Config before = *state.effective();
    wiring.dockAppsChanged(apps);
    wiring.spacesChanged(twoSpaces);
    Config expected = before;
    expected.dockApps = apps;
    expected.macSpaces = twoSpaces;
    EXPECT_EQ(*state.effective(), expected);
    EXPECT_EQ(trace(), (Types{"follower:dock_data", "follower:spaces_data"}));
}

TEST_F(EffectiveDeckWiringTest, AChangedConfiguredDeckIsServedWithTheLiveListsItHad) {
    startUp(liveDeck("One", allBlocks));
    serverPort = 9300;
    Config changed = *state.configured();
    changed.pages.pop_back();
    // Installing the deck recomposes the effective one before the call returns, so no event loop
    // turn is needed. Tabs and their counts are carried over from the previous effective deck.
    state.installConfigured(changed);
    const Config& effective = *state.effective();
    EXPECT_EQ(effective.pages, changed.pages);
    EXPECT_EQ(effective.server.port, 9300);
    EXPECT_EQ(effective.browserTabs, std::vector{host_test::browserTab(1)});
    EXPECT_EQ(effective.browserTabCounts, (std::map<std::string, std::int64_t>{{"Safari", 1}}));
}

TEST_F(EffectiveDeckWiringTest, ALabelEditIsOneDiffAndANewButtonBringsEveryPhoneItsManifestFirst) {
    startUp(liveDeck("One", allBlocks));
    phone("a", true, {SectionType::dock});
    phone("b");
    phone("unauthenticated", false);
    editDeck(liveDeck("Renamed", allBlocks));
    // One diff for each authenticated phone; the third phone appears nowhere in the trace.
    EXPECT_EQ(trace(), (Types{"a:config_diff", "b:config_diff"}));
    // One read at start-up and one for this edit make 2.
    EXPECT_EQ(dock.loads(), 2) << "the Dock is read again for each change";
    EXPECT_EQ(spaces.config(), state.configured()->spaces);
    EXPECT_EQ(state.effective()->browserTabs, std::vector{host_test::browserTab(1)});

    transport.clearDeliveries();
    editDeck(liveDeck("Renamed\n      - id: b3", allBlocks));
    // Each phone gets its own refresh in one run, and the diffs come after both. Phone a follows
    // only the dock yet is sent all four section lists with its new manifest, while b, which
    // follows none, gets the manifest and page content alone.
    EXPECT_EQ(trace(),
              (Types{"a:manifest_updated", "a:page_content", "a:dock_data", "a:tabs_data", "a:vscode_data",
                     "a:spaces_data", "b:manifest_updated", "b:page_content", "a:config_diff", "b:config_diff"}));
}

TEST_F(EffectiveDeckWiringTest, APortChangeTakesEffectOnlyAtTheNextStart) {
    startUp(liveDeck("One", ""));
    // Stands for a server already listening on the default port, which the edited deck then
    // contradicts.
    serverPort = ServerConfig::defaultPort;
    phone("a");
    host_test::LogCapture log;
    editDeck(liveDeck("One", "server:\n  port: 9200\n"));
    EXPECT_TRUE(log.contains("Server port change to 9200 requires an app restart; continuing on 9100"));
    // The configured deck keeps what the file says, 9200, while the effective deck keeps the port
    // in use. The phone is sent a manifest and page content but no diff.
    EXPECT_EQ(state.configured()->server.port, 9200);
    EXPECT_EQ(state.effective()->server.port, ServerConfig::defaultPort);
    EXPECT_EQ(trace(), (Types{"a:manifest_updated", "a:page_content"}));
    EXPECT_EQ(dock.loads(), 0) << "no Dock block, no Dock";
    EXPECT_FALSE(state.effective()->dockApps);
}

TEST_F(EffectiveDeckWiringTest, SectionsLoadedAfterADeckChangeGoIntoTheNewerDeckWithoutPuttingTheOlderBack) {
    // Holds back the answer about tabs, so the section load begun by startUp() is still unfinished
    // when the deck changes below.
    tabs.held().hold();
    startUp(liveDeck("One", "tabs: {}\nvscode: {}\n"));
    Config changed = *state.configured();
    changed.pages.pop_back();
    // Dropping the tabs block while its load is pending means the late result no longer has a
    // place in the deck. The vscode block stays, so its list must still arrive.
    changed.tabs.reset();
    state.installConfigured(changed);
    // Only now can the load finish, and it has to write into the deck installed meanwhile rather
    // than the one it started from.
    tabs.held().release();
    QCoreApplication::processEvents();
    const Config& effective = *state.effective();
    EXPECT_EQ(effective.pages, changed.pages) << "the older deck is not put back";
    EXPECT_FALSE(effective.browserTabs) << "the newer deck no longer shows tabs";
    EXPECT_EQ(effective.vscodeWindows, std::vector{host_test::vscodeWindow(0)});
}

}  // namespace
}  // namespace corvane
