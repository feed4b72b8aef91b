/*
 * Runs the whole host app on a simulated desktop and checks what comes out of it: terminal lines,
 * the deck in use, log lines and messages to a phone. A test writes a deck file into the temporary
 * home, sets up the simulated services, builds the app and starts it, then changes the desktop or
 * the file and reads the result. The configured deck is the file plus discovered groups; the
 * effective one also carries live sections such as the dock and the spaces. Results that arrive
 * later are awaited with waitUntil or processEvents before they are checked, and terminal is
 * cleared where earlier lines would spoil a count.
 */
#include "core/codec/Coding.h"
#include "core/protocol/ServerMessage.h"
#include "tests/host/app/HostAppFixture.h"
#include "tests/host/platform/browser/FakeDevToolsServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TestPhone.h"

#include <QtCore/QFileInfo>

namespace corvane {
namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class CorvaneHostAppTest : public host_test::HostAppFixture {};

TEST_F(CorvaneHostAppTest, ALoadedDeckIsServedWatchedAndBackedUpUnderTheDataFolder) {
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    start(app);
    const QString folder = home.filePath(".corvane");
    // No deck was written, so the host makes a starter deck. Only the first four lines are
    // compared, which leaves open what the phone link prints after them.
    EXPECT_EQ(terminal.mid(0, 4),
              (QStringList{"Deck: " + folder + "/buttons.yaml", "No deck file was there: a starter deck was created.",
                           "Deck loaded: 6 buttons on 2 pages", "Watching for changes: " + folder}));
    ASSERT_TRUE(app.configState().effective());
    EXPECT_EQ(app.configState().effective()->pages, app.configState().configured()->pages);
    ASSERT_NE(app.snapshotStore(), nullptr);
    EXPECT_EQ(app.snapshotStore()->backupsDirectory(), home.filePath(".local/share/Corvane/ConfigBackups"));
    const auto backup = app.snapshotStore()->snapshotIfNeeded("session", app.configService().documentPath(), "x");
    // The result has two layers: the outer one tells whether the call succeeded, the inner one
    // whether a backup was made. Both must hold before the path is read with a double dereference.
    ASSERT_TRUE(backup && *backup);
    // path() drops the file name, so the prefix is matched against the folder: the backup lies in
    // a folder of its own whose name starts with "buttons-".
    EXPECT_TRUE(QFileInfo(**backup).path().startsWith(home.filePath(".local/share/Corvane/ConfigBackups/buttons-")));
}

TEST_F(CorvaneHostAppTest, TheDesktopsDockAndSpacesFeedTheDeckAndFollowItsChanges) {
    home.writeFile(".corvane/buttons.yaml",
                   "version: 1\ngrid:\n  columns: 3\ndock: {}\nspaces: {}\npages:\n"
                   "  - id: home\n    chrome: true\n    buttons:\n      - id: hello\n");
    // The application is installed and made a favourite before the start, so that the first dock
    // the host builds already has it.
    desktopApplications.install({.id = "org.example.Files", .name = "Files"});
    desktopApplications.setFavoriteApps(std::vector<std::string>{"org.example.Files"});
    windows.setDesktops(2, 0);
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    start(app);
    // Lets queued updates run, so the live sections are filled before the first look at them.
    QCoreApplication::processEvents();
    // Looks the app up afresh at each call and returns a copy, so an earlier result does not
    // follow later changes. A deck without dock apps gives nullopt, just like an app that is
    // absent.
    const auto files = [&]() -> std::optional<DockApp> {
        for (const DockApp& dockApp : app.configState().effective()->dockApps.value_or(std::vector<DockApp>{}))
            if (dockApp.id == "org.example.Files") return dockApp;
        return std::nullopt;
    };
    ASSERT_TRUE(files());
    EXPECT_FALSE(files()->isRunning);
    ASSERT_TRUE(app.configState().effective()->macSpaces);
    EXPECT_EQ(app.configState().effective()->macSpaces->size(), 2u);

    // Files opens a window, and a third desktop appears.
    windows.setWindows({{.id = 7, .appId = "org.example.Files"}});
    // Read straight after setWindows, with no event processing between: the window must reach the
    // effective deck within that call.
    ASSERT_TRUE(files());
    EXPECT_TRUE(files()->isRunning);
    // The arguments are the number of desktops and the index of the current one, counted from 0:
    // with 3 and 2 the last entry, spaces[2], is the current one.
    windows.setDesktops(3, 2);
    const std::vector<MacSpace>& spaces = *app.configState().effective()->macSpaces;
    ASSERT_EQ(spaces.size(), 3u);
    EXPECT_TRUE(spaces[2].isCurrent);
}

TEST_F(CorvaneHostAppTest, AnEmptyDesktopLeavesTheLiveSectionsEmpty) {
    home.writeFile(".corvane/buttons.yaml",
                   "version: 1\ngrid:\n  columns: 3\ntabs: {}\nvscode: {}\nspaces: {}\n"
                   "pages:\n  - id: home\n    chrome: true\n    buttons:\n      - id: a\n");
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    start(app);
    // The editor windows arrive some time after the start, so the test waits for that section to
    // hold a value, even an empty one, before it reads the three.
    ASSERT_TRUE(host_test::waitUntil([&] { return app.configState().effective()->vscodeWindows.has_value(); }));
    const Config& effective = *app.configState().effective();
    // An optional without a value is not equal to an empty list, so these checks demand sections
    // that were filled with nothing, not sections left out.
    EXPECT_EQ(effective.browserTabs, std::vector<BrowserTab>{}) << "no DevTools port is set";
    EXPECT_EQ(effective.vscodeWindows, std::vector<VSCodeWindow>{});
    EXPECT_EQ(effective.macSpaces, std::vector<MacSpace>{});
}

TEST_F(CorvaneHostAppTest, TheDecksDiscoveryBlockIsDiscoveredAfterTheLoad) {
    home.writeFile(".corvane/buttons.yaml",
                   "version: 1\ngrid:\n  columns: 3\ndiscovery:\n  providers:\n"
                   "    - type: test-pagination\n      targetPage: home\n"
                   "pages:\n  - id: home\n    buttons:\n      - id: a\n");
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    start(app);
    // Discovery runs on after the deck is loaded, so its first result has to be awaited.
    ASSERT_TRUE(host_test::waitUntil([&] { return !app.configService().discoveryGroupsSnapshot().empty(); }));
    const DiscoveredGroups groups = app.configService().discoveryGroupsSnapshot();
    // Groups are keyed by the page they go to, here the provider's targetPage.
    ASSERT_EQ(groups.count("home"), 1u);
    ASSERT_EQ(groups.at("home").size(), 1u);
    // The file gives the page one button; the one discovered group is added to the same list,
    // which makes two.
    EXPECT_EQ(app.configState().configured()->pages[0].buttons.size(), 2u) << "the button and the discovered group";
}

TEST_F(CorvaneHostAppTest, TheDesktopsContextReachesThePhonesWhileTheServerRuns) {
    const std::uint16_t port = writeDeckOnAFreePort();
    // Desktop index 1 of 3 is current. The simulated windows count from 0 and spaces from 1, so
    // the context below must say 2.
    windows.setDesktops(3, 1);
    windows.setWindows({{.id = 3, .appId = "org.example.Editor"}});
    windows.setActive(3);  // a context is made for the front window
    auto app = makeApp();
    start(*app);
    ASSERT_TRUE(host_test::waitUntil([&] { return app->phoneLink().server().isRunning(); }));
    ASSERT_TRUE(app->contextMonitor().currentContext());
    EXPECT_EQ(app->contextMonitor().currentContext()->activeSpace, 2) << "the Spaces service numbers the desktop";

    host_test::TestPhone phone(port);
    ASSERT_EQ(phone.authenticate(app->phoneLink().server().pairingCode()), (JSONObject{{"success", true}}));
    // The phone is connected by now, so moving to another desktop gives the host a context change
    // to send it.
    windows.setCurrentDesktop(0);
    const JSONObject update = phone.notification("event.context_update");
    EXPECT_TRUE(update.contains("context"));

    // The injection service must hold the same context as the monitor, not an older one from
    // before the desktop changed.
    EXPECT_EQ(app->textInjectionService().currentContext(), app->contextMonitor().currentContext())
        << "AI presses get the context";

    // With the server stopped there is no phone to tell, yet the monitor and the injection service
    // must both go on: index 2 becomes space 3.
    app->phoneLink().server().stop();
    windows.setCurrentDesktop(2);
    EXPECT_EQ(app->contextMonitor().currentContext()->activeSpace, 3) << "the context is still followed";
    ASSERT_TRUE(app->textInjectionService().currentContext());
    EXPECT_EQ(app->textInjectionService().currentContext()->activeSpace, 3);
}

TEST_F(CorvaneHostAppTest, TheDockAndTheBrowsersTabsReachAPhoneAndFollowTheDesktop) {
    // Declared before the app, so it outlives it: the HTTP handler below refers to it, and the
    // app's session talks to it until the app is destroyed.
    host_test::FakeDevToolsServer browser;
    browser.targets = {{.id = "A", .url = "https://docs.example.org/start", .title = "Docs"},
                       {.id = "B", .url = "https://news.example.com/", .title = "News", .windowId = 2}};
    // The browser names its WebSocket endpoint as Chromium does; the session then talks to it.
    http.setHandler([&](const HttpRequest& request) {
        // Only the version request to the fake browser's own port gets an answer. Whatever else
        // the host asks over HTTP ends in a 404 and cannot leave the machine.
        if (request.url.port() != browser.port() || request.url.path() != "/json/version")
            return SimulatedHttpClient::answer(404, {});
        return SimulatedHttpClient::answer(
            200, QStringLiteral(R"({"webSocketDebuggerUrl":"ws://127.0.0.1:%1/devtools/browser/fake"})")
                     .arg(browser.port())
                     .toUtf8());
    });
    HostSettings settings;
    // The port has to be in the settings before the app is built from them; with default settings
    // the tab list stays empty, as an earlier test shows.
    settings.devTools.port = browser.port();
    settings.favicons.serviceAddress.clear();
    desktopApplications.install({.id = "org.example.Files", .name = "Files"});
    desktopApplications.setFavoriteApps(std::vector<std::string>{"org.example.Files"});
    const std::uint16_t port = writeDeckOnAFreePort(
        "dock: {}\ntabs: {}\npages:\n  - id: home\n    chrome: true\n    buttons:\n      - id: hello\n");
    CorvaneHostApp app(platform(), phoneLinkPlatform(), settings, print);
    start(app);
    ASSERT_TRUE(app.phoneLink().server().isRunning());

    host_test::TestPhone phone(port);
    ASSERT_EQ(phone.authenticate(app.phoneLink().server().pairingCode()), (JSONObject{{"success", true}}));
    // The Dock's apps as the phone reads them: the favourite, then the Trash.
    const auto nextDockFavourite = [&]() -> std::optional<DockApp> {
        // Takes the next dock message to the phone, so each call moves on by one message.
        const auto dock = codec::decodeJSON<ServerMessage::DockData>(phone.notification("event.dock_data"));
        // A message that does not decode, or a dock of another size than favourite plus Trash,
        // gives nullopt, and the caller's assertion fails.
        if (!dock || dock->apps.size() != 2u) return std::nullopt;
        return dock->apps[0];
    };
    const std::optional<DockApp> favourite = nextDockFavourite();
    ASSERT_TRUE(favourite);
    EXPECT_EQ(favourite->id, "org.example.Files");
    EXPECT_EQ(favourite->label, "Files");
    EXPECT_FALSE(favourite->isRunning);
    const auto tabs = codec::decodeJSON<ServerMessage::TabsData>(phone.notification("event.tabs_data"));
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->tabs.size(), 2u);
    EXPECT_EQ(tabs->tabs[0].title, "Docs");
    EXPECT_EQ(tabs->tabs[0].url, "https://docs.example.org/start");
    EXPECT_EQ(tabs->tabs[0].browser, "Google Chrome");
    EXPECT_EQ(tabs->tabs[1].title, "News");
    // The first target names no window and the second names window 2, which must come through as
    // its window index.
    EXPECT_EQ(tabs->tabs[1].windowIndex, 2) << "the second browser window";
    ASSERT_TRUE(tabs->counts);
    // The count is kept per browser name and covers both windows, so the two targets give 2.
    EXPECT_EQ(tabs->counts->at("Google Chrome"), 2);

    // Files opens a window: its running mark reaches the phone, in the first Dock sent after
    // the host saw the window (one sent before it, for another change, may still be on its way).
    windows.setWindows({{.id = 7, .appId = "org.example.Files"}});
    std::optional<DockApp> running;
    // Reads at most ten dock messages and stops at the first with the running mark. If the first
    // is still an old one, isRunning is false and the loop reads the next; a mark that never comes
    // ends in a failed check, not an endless loop.
    for (int sent = 0; sent < 10 && !(running && running->isRunning); ++sent) running = nextDockFavourite();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->id, "org.example.Files");
    EXPECT_TRUE(running->isRunning);
}

TEST_F(CorvaneHostAppTest, ReloadsAndFailedReloadsShowOnTheTerminal) {
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    start(app);
    // Drops the start's lines, so the sizes and indexes below count reloads alone.
    terminal.clear();
    const QByteArray onePage =
        "version: 1\ngrid:\n  columns: 2\npages:\n  - id: only\n    buttons:\n      - id: one\n        label: One\n";
    editDeck(app, onePage);
    // One button and one page are written in the singular, where the starter deck gave "6 buttons
    // on 2 pages".
    EXPECT_EQ(terminal, QStringList{"Deck reloaded: 1 button on 1 page"});
    EXPECT_EQ(app.configState().effective()->pages.size(), 1u);
    // The open bracket is never closed, so the file fails as YAML before its content is looked at.
    editDeck(app, "version: 1\npages: [\n");
    ASSERT_EQ(terminal.size(), 2);
    EXPECT_TRUE(terminal[1].startsWith("Deck not reloaded, the previous one stays in use: Invalid YAML config: "))
        << terminal[1].toStdString();
    EXPECT_EQ(app.configState().effective()->pages.size(), 1u);
    // These are the same bytes as the deck in use, so the config does not change. The third
    // terminal line is the only sign of recovery, and the test waits for it.
    editDeck(app, onePage);
    ASSERT_TRUE(host_test::waitUntil([&] { return terminal.size() == 3; })) << terminal.join('\n').toStdString();
    EXPECT_EQ(terminal.back(), "Deck loads again") << "the deck in use came back: nothing to publish";

    // A broken save and its fix to another deck: the error once, with no log line repeating
    // it on the terminal, then the new deck alone.
    host_test::LogCapture log;
    terminal.clear();
    editDeck(app, "version: 1\npages: [\n");
    // The text of onePage ends inside the button list, so lines indented the same way add a second
    // button to that page.
    editDeck(app, onePage + "      - id: two\n        label: Two\n");
    QCoreApplication::processEvents();
    // Exactly two lines: a fix that brings a different deck is told as a reload, without "Deck
    // loads again" as well.
    ASSERT_EQ(terminal.size(), 2) << terminal.join('\n').toStdString();
    EXPECT_TRUE(terminal[0].startsWith("Deck not reloaded, the previous one stays in use: Invalid YAML config: "));
    EXPECT_EQ(terminal[1], "Deck reloaded: 2 buttons on 1 page");
    for (const auto& line : log.lines()) {
        // Debug and info lines may mention YAML; a line of a higher level that does would repeat
        // the error already told.
        EXPECT_FALSE(line.type != QtDebugMsg && line.type != QtInfoMsg && line.message.contains("YAML"))
            << line.message.toStdString();
    }
}

TEST_F(CorvaneHostAppTest, DiscoveryUpdatesAreNoReloadOfTheDeck) {
    home.writeFile(".corvane/buttons.yaml",
                   "version: 1\ngrid:\n  columns: 3\ndiscovery:\n  providers:\n"
                   "    - type: test-pagination\n      targetPage: home\n"
                   "pages:\n  - id: home\n    buttons:\n      - id: a\n");
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    start(app);
    ASSERT_TRUE(host_test::waitUntil([&] { return !app.configService().discoveryGroupsSnapshot().empty(); }));
    QCoreApplication::processEvents();
    // Cleared only after discovery has given its first groups, so that the start's lines are not
    // taken for a reload.
    terminal.clear();
    // A phone's quick update, which the phones are told of otherwise, is no reload either.
    const auto quick = host_test::run(app.configService().updateButton("a", ButtonUpdate{.label = "Quick"}, {}));
    ASSERT_TRUE(quick) << quick.error().errorDescription();
    // This is a copy, and the group reference below points into it: the inserted button reaches
    // the deck only through applyDiscoveryUpdate.
    DiscoveredGroups groups = app.configService().discoveryGroupsSnapshot();
    ButtonGroup& group = *groups.at("home")[0].group();
    group.buttons.insert(group.buttons.begin(), ButtonConfig{.id = "pushed", .label = "Pushed"});
    const Config before = *app.configState().configured();
    app.configService().applyDiscoveryUpdate(groups);
    // Proves that the update did change the configured deck. Without this check an empty terminal
    // would also pass if nothing had happened.
    ASSERT_NE(*app.configState().configured(), before);
    QCoreApplication::processEvents();
    EXPECT_TRUE(terminal.isEmpty()) << terminal.join('\n').toStdString();

    home.writeFile(".corvane/buttons.yaml",
                   "version: 1\ngrid:\n  columns: 3\ndiscovery:\n  providers:\n"
                   "    - type: test-pagination\n      targetPage: home\n"
                   "pages:\n  - id: home\n    buttons:\n      - id: a\n        label: Saved\n");
    // Writing the file is not enough here: the simulated watcher has to be told of it, and the
    // test's clock moved on, before the host takes up the save.
    fileEvents.report(home.filePath(".corvane/buttons.yaml"));
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(host_test::waitUntil([&] { return !app.configService().deckFile().isChanging(); }));
    QCoreApplication::processEvents();
    // The same setup does print a line for a real save, so the silence above comes from the kind
    // of change.
    ASSERT_EQ(terminal.size(), 1) << terminal.join('\n').toStdString();
    EXPECT_TRUE(terminal[0].startsWith("Deck reloaded: ")) << terminal[0].toStdString();
}

TEST_F(CorvaneHostAppTest, WithoutADeckNothingElseStarts) {
    // The YAML itself is well formed; the version number alone makes the host refuse the deck.
    home.writeFile(".corvane/buttons.yaml", "version: 3\ngrid:\n  columns: 3\npages: []\n");
    CorvaneHostApp app(platform(), phoneLinkPlatform(), HostSettings{}, print);
    bool reported = false;
    QObject::connect(&app, &CorvaneHostApp::startupReported, [&] { reported = true; });
    start(app);
    // The file is not watched: the terminal says how to pick up a fix (without a tray, a new start).
    EXPECT_EQ(
        terminal.mid(terminal.size() - 2),
        (QStringList{"Deck not loaded: Unsupported config version 3. Expected version 1. Update your config file.",
                     "Fix the file, then start the host again."}));
    // The start is reported even when no deck was loaded, so whoever waits for the signal is not
    // left hanging.
    EXPECT_TRUE(host_test::waitUntil([&] { return reported; }));
    // What would follow a loaded deck is checked by its traces: no backup store, no effective
    // deck, no running file watch, port 0 for a server that does not listen, no Bluetooth manager
    // and no cache file.
    EXPECT_EQ(app.snapshotStore(), nullptr);
    EXPECT_FALSE(app.configState().effective());
    EXPECT_TRUE(fileEvents.runningSources().empty());
    EXPECT_EQ(app.phoneLink().server().port(), 0);
    EXPECT_EQ(bluetooth.managersMade(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".corvane/product_cache.db")));
}

TEST_F(CorvaneHostAppTest, TheServerRunsOnTheDecksPortAndTheAdvertisersFollowIt) {
    const std::uint16_t port = writeDeckOnAFreePort();
    auto app = makeApp();
    start(*app);
    ASSERT_TRUE(host_test::waitUntil([&] { return app->phoneLink().server().isRunning(); }));
    EXPECT_EQ(app->phoneLink().server().port(), port);
    EXPECT_EQ(bluetooth.managersMade(), 1);  // Bluetooth LE starts once

    ASSERT_EQ(publisher.published.size(), 1u);
    // Refers into the list of published records, so it is used up before the new pairing code adds
    // another one.
    const auto& txt = publisher.published.back().txtRecord;
    EXPECT_NE(std::ranges::find(txt, std::pair<std::string, std::string>{"port", std::to_string(port)}), txt.end());

    // A new pairing code re-registers the record, which never carries the code.
    app->phoneLink().server().regeneratePairingCode();
    // The second record is published within the call, so the loop compares its values with the new
    // code, not the old one.
    ASSERT_EQ(publisher.published.size(), 2u);
    for (const auto& [key, value] : publisher.published.back().txtRecord)
        EXPECT_NE(value, app->phoneLink().server().pairingCode());

    app->phoneLink().server().stop();
    // Two records were published but only one withdrawal is counted: registering again does not
    // count as one, stopping the server does.
    EXPECT_EQ(publisher.withdrawals, 1);
    EXPECT_FALSE(app->phoneLink().bonjourAdvertiser().isAdvertising());
}

TEST_F(CorvaneHostAppTest, TheServerStartIsLoggedOnceTheListenerHasItsPortAndNotWhenThePortIsTaken) {
    QTcpServer taken;
    // Port 0 lets the system pick a free port; the socket then holds it, so the host's listener
    // must fail on it.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    // Kept as a pattern: arg() returns a filled copy, so it serves for both ports.
    const QString started = QStringLiteral("WebSocket server started on port %1");
    {
        // The block ends the first app and its log capture before the second begin, so the exact
        // list at the end holds nothing of the failed start.
        host_test::LogCapture log;
        home.writeFile(".corvane/buttons.yaml", QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\n"
                                                               "pages:\n  - id: home\n    buttons:\n      - id: a\n")
                                                    .arg(taken.serverPort())
                                                    .toUtf8());
        auto app = makeApp();
        start(*app);
        ASSERT_TRUE(app->phoneLink().server().error());
        EXPECT_FALSE(log.contains(started.arg(taken.serverPort())));
    }
    // Captured before the app is made, so that the launch line is in the list too.
    host_test::LogCapture log;
    const std::uint16_t port = writeDeckOnAFreePort();
    auto app = makeApp();
    start(*app);
    ASSERT_TRUE(app->phoneLink().server().isRunning());
    // The lines are compared whole and in order, so the one with the port must come last and
    // nothing else may be logged under "App".
    EXPECT_EQ(log.messages("App"),
              (std::vector<QString>{QStringLiteral("Corvane Host launched"),
                                    QStringLiteral("Initial setup with 1 buttons"), started.arg(port)}));
}

// A port in use is told once, naming the deck. Without a tray nothing could start the listener
// again: the app gives up rather than tell its start. With one, the listener waits for the
// health check's restart, which listens once the port is free.
TEST_F(CorvaneHostAppTest, APortInUseIsToldOnceAndOnlyATrayWaitsForTheRestart) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        // Held by pointer so that the tray case can free the port halfway through the test.
        auto taken = std::make_unique<QTcpServer>();
        ASSERT_TRUE(taken->listen(QHostAddress::LocalHost, 0));
        const std::uint16_t port = taken->serverPort();
        home.writeFile(".corvane/buttons.yaml", QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\n"
                                                               "pages:\n  - id: home\n    buttons:\n      - id: a\n")
                                                    .arg(port)
                                                    .toUtf8());
        terminal.clear();
        auto app = makeApp();
        // Set before the start, since the app chooses between giving up and waiting when the
        // listener fails.
        app->setTrayShown(tray);
        int gaveUp = 0;
        int reported = 0;
        QObject::connect(app.get(), &CorvaneHostApp::cannotServe, [&gaveUp] { ++gaveUp; });
        QObject::connect(app.get(), &CorvaneHostApp::startupReported, [&reported] { ++reported; });
        start(*app);
        // Either signal ends the wait. The events processed afterwards give a wrong second signal
        // the chance to show up in the counts.
        ASSERT_TRUE(host_test::waitUntil([&] { return gaveUp + reported > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(gaveUp, tray ? 0 : 1);
        EXPECT_EQ(reported, tray ? 1 : 0);
        const QString told = QStringLiteral(
                                 "Phone link: Port %1 is already in use. Change the port in "
                                 "~/.corvane/buttons.yaml or close the conflicting app.")
                                 .arg(port);
        EXPECT_EQ(terminal.count(told), 1) << terminal.join('\n').toStdString();
        // Without a tray the app has given up, so there is no restart to test.
        if (!tray) continue;
        WebSocketServer& server = app->phoneLink().server();
        EXPECT_FALSE(server.isRunning());
        // Closes the blocking socket first; only then can the restart listen on the same port.
        taken.reset();
        server.restartFromHealthCheck();
        ASSERT_TRUE(host_test::waitUntil([&] { return server.isRunning(); }));
        EXPECT_EQ(server.port(), port);
        EXPECT_EQ(gaveUp, 0);
    }
}

// The phone link keeps its port while the host runs: a saved port is told to wait for a new
// start, once.
TEST_F(CorvaneHostAppTest, ASavedPortIsToldToWaitForANewStart) {
    const std::uint16_t port = writeDeckOnAFreePort();
    auto app = makeApp();
    start(*app);
    ASSERT_TRUE(app->phoneLink().server().isRunning());
    terminal.clear();
    const std::uint16_t wanted = freePort();
    const QString deck = QStringLiteral(
                             "version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n  - id: home\n"
                             "    buttons:\n      - id: hello\n")
                             .arg(wanted);
    editDeck(*app, deck.toUtf8());
    // The reload line comes first, then the notice with the wanted port and the one still in use.
    // Comparing the whole list rules out further lines.
    EXPECT_EQ(terminal, (QStringList{QStringLiteral("Deck reloaded: 1 button on 1 page"),
                                     QStringLiteral("The deck asks for port %1: start the host again to listen there. "
                                                    "Until then the phone link stays on port %2.")
                                         .arg(wanted)
                                         .arg(port)}));
    EXPECT_EQ(app->phoneLink().server().port(), port);
    EXPECT_TRUE(app->phoneLink().server().isRunning());
    terminal.clear();
    // The deck text ends in its only button, so the added line labels that button. The wanted port
    // is the same as before, so the notice must not come again.
    editDeck(*app, (deck + "        label: Hello\n").toUtf8());
    EXPECT_EQ(terminal, QStringList{QStringLiteral("Deck reloaded: 1 button on 1 page")});
}

TEST_F(CorvaneHostAppTest, ThePairingCardShowsTheCodeAndTheQRCodeOnlyToATerminal) {
    const std::uint16_t port = writeDeckOnAFreePort();
    // Both passes use the same port, which works because the app of the first pass is destroyed at
    // the end of its round and frees it.
    for (const bool terminalAttached : {false, true}) {
        terminal.clear();
        auto app = makeApp();
        app->phoneLink().setShowsPairingCode(terminalAttached);
        start(*app);
        // Waits until the card is the last line; the check for an empty list has to come first, as
        // back() needs an element.
        ASSERT_TRUE(host_test::waitUntil([&] { return !terminal.isEmpty() && terminal.back().startsWith("Phones: "); }))
            << terminal.join('\n').toStdString();
        const QString card = terminal.back();
        EXPECT_TRUE(card.startsWith(QStringLiteral("Phones: connect to 192.168.1.20:%1\n").arg(port)));
        EXPECT_TRUE(card.contains(
            QStringLiteral("Pairing URL: corvane://pair?v=1&host=192.168.1.20&port=%1&name=Studio").arg(port)));
        // The full block character is what the code is drawn with, so its presence tells whether
        // the card holds one.
        EXPECT_EQ(card.contains(QChar(0x2588)), terminalAttached);  // the QR code, for a camera
        const QString code = QString::fromStdString(app->phoneLink().server().pairingCode());
        EXPECT_EQ(card.contains("Pairing code: " + code), terminalAttached);
        // Looks for the code anywhere in the card, also without its label, for instance inside the
        // pairing URL.
        EXPECT_EQ(card.contains(code), terminalAttached);
    }
}

TEST_F(CorvaneHostAppTest, AKeyringThatRefusesTheCodeIsReportedOnTheTerminal) {
    // Set before the app is made, so the first attempt to save the code already fails.
    keyring.setFailure(SimulatedSecretStore::Operation::write, SecretStoreFailure{1, "locked"});
    auto app = makeApp();
    bool reported = false;
    QObject::connect(app.get(), &CorvaneHostApp::startupReported, [&] { reported = true; });
    start(*app);
    // After the pairing card, once, with the keyring's answer.
    ASSERT_TRUE(host_test::waitUntil([&] { return reported; }));
    EXPECT_EQ(
        terminal.count("The pairing code could not be saved in the keyring; it stays in force until the host stops. "
                       "The keyring answered: locked"),
        1)
        << terminal.join('\n').toStdString();
}

}  // namespace
}  // namespace corvane
