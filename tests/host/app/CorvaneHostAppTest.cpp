#include "host/app/CorvaneHostApp.h"
#include "host/external/SecretResolver.h"
#include "host/platform/SimulatedApplicationIcons.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedDesktopOpener.h"
#include "host/platform/SimulatedFileEvents.h"
#include "host/platform/SimulatedHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QFileInfo>

namespace corvane {
namespace {

class CorvaneHostAppTest : public ::testing::Test {
protected:
    HostPlatform platform() {
        return {.clock = clock,
                .http = http,
                .secrets = secrets,
                .fileEvents = fileEvents.factory(),
                .applicationIcons = icons,
                .opener = opener,
                .dates = LocalDates("en_US", "Europe/Berlin")};
    }

    // Starts the app and waits for the start-up that follows the deck's setup.
    void start(CorvaneHostApp& app) {
        bool finished = false;
        QObject::connect(&app, &CorvaneHostApp::initialSetupFinished, [&] { finished = true; });
        app.start({"corvane-host"});
        ASSERT_TRUE(host_test::waitUntil([&] { return finished; }));
    }

    // An outside edit of the deck, as the watcher reports it.
    void editDeck(const QByteArray& text) {
        home.writeFile(".corvane/buttons.yaml", text);
        fileEvents.report(home.filePath(".corvane/buttons.yaml"));
        clock.advance(std::chrono::milliseconds(100));
    }

    host_test::TemporaryHome home;
    SimulatedClock clock;
    SimulatedHttpClient http;
    SecretResolver secrets;
    SimulatedFileEvents fileEvents;
    SimulatedApplicationIcons icons;
    SimulatedDesktopOpener opener;
    QStringList terminal;
    CorvaneHostApp::TerminalOutput print = [this](const QString& line) { terminal.push_back(line); };
};

TEST_F(CorvaneHostAppTest, ALoadedDeckIsServedWatchedAndBackedUpUnderTheDataFolder) {
    CorvaneHostApp app(platform(), HostSettings{}, print);
    start(app);
    const QString folder = home.filePath(".corvane");
    EXPECT_EQ(terminal, (QStringList{"Deck: " + folder + "/buttons.yaml", "Deck loaded: 6 buttons on 2 pages",
                                     "Watching for changes: " + folder}));
    ASSERT_TRUE(app.configState().effective());
    EXPECT_EQ(app.configState().effective()->pages, app.configState().configured()->pages);
    ASSERT_NE(app.snapshotStore(), nullptr);
    EXPECT_EQ(app.snapshotStore()->backupsDirectory(), home.filePath(".local/share/Corvane/ConfigBackups"));
    const auto backup =
        app.snapshotStore()->snapshotIfNeeded("session", app.configService().store().documentPath(), "x");
    ASSERT_TRUE(backup && *backup);
    EXPECT_TRUE(QFileInfo(**backup).path().startsWith(home.filePath(".local/share/Corvane/ConfigBackups/buttons-")));
}

TEST_F(CorvaneHostAppTest, ReloadsAndFailedReloadsShowOnTheTerminal) {
    CorvaneHostApp app(platform(), HostSettings{}, print);
    start(app);
    terminal.clear();
    const QByteArray onePage =
        "version: 1\ngrid:\n  columns: 2\npages:\n  - id: only\n    buttons:\n      - id: one\n        label: One\n";
    editDeck(onePage);
    EXPECT_EQ(terminal, QStringList{"Deck reloaded: 1 button on 1 page"});
    EXPECT_EQ(app.configState().effective()->pages.size(), 1u);
    editDeck("version: 1\npages: [\n");
    ASSERT_EQ(terminal.size(), 2);
    EXPECT_TRUE(terminal[1].startsWith("Deck not reloaded, the previous one stays in use: Invalid YAML config: "))
        << terminal[1].toStdString();
    EXPECT_EQ(app.configState().effective()->pages.size(), 1u);
    editDeck(onePage);
    EXPECT_EQ(terminal.size(), 3) << "the deck in use came back: nothing to publish";
    EXPECT_EQ(terminal.back(), "Deck loads again");
}

TEST_F(CorvaneHostAppTest, WithoutADeckNothingElseStarts) {
    home.writeFile(".corvane/buttons.yaml", "version: 3\ngrid:\n  columns: 3\npages: []\n");
    CorvaneHostApp app(platform(), HostSettings{}, print);
    start(app);
    EXPECT_EQ(terminal.back(),
              "Deck not loaded: Unsupported config version 3. Expected version 1. Update your config file.");
    EXPECT_EQ(app.snapshotStore(), nullptr);
    EXPECT_FALSE(app.configState().effective());
    EXPECT_TRUE(fileEvents.runningSources().empty());
}

}  // namespace
}  // namespace corvane
