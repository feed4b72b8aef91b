#include "host/app/CorvaneHostApp.h"
#include "host/external/SecretResolver.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QFileInfo>

namespace corvane {
namespace {

class CorvaneHostAppTest : public ::testing::Test {
protected:
    // Starts the app and waits for the start-up that follows the deck's setup.
    void start(CorvaneHostApp& app) {
        bool finished = false;
        QObject::connect(&app, &CorvaneHostApp::initialSetupFinished, [&] { finished = true; });
        app.start({"corvane-host"});
        ASSERT_TRUE(host_test::waitUntil([&] { return finished; }));
    }

    host_test::TemporaryHome home;
    SimulatedClock clock;
    SimulatedHttpClient http;
    SecretResolver secrets;
    QStringList terminal;
    CorvaneHostApp::TerminalOutput print = [this](const QString& line) { terminal.push_back(line); };
};

TEST_F(CorvaneHostAppTest, BackupsOfALoadedDeckGoUnderTheDataFolder) {
    CorvaneHostApp app({clock, http, secrets}, HostSettings{}, print);
    start(app);
    EXPECT_EQ(terminal,
              (QStringList{"Deck: " + home.filePath(".corvane/buttons.yaml"), "Deck loaded: 6 buttons on 2 pages"}));
    ASSERT_NE(app.snapshotStore(), nullptr);
    EXPECT_EQ(app.snapshotStore()->backupsDirectory(), home.filePath(".local/share/Corvane/ConfigBackups"));
    const auto backup =
        app.snapshotStore()->snapshotIfNeeded("session", app.configService().store().documentPath(), "x");
    ASSERT_TRUE(backup && *backup);
    EXPECT_TRUE(QFileInfo(**backup).path().startsWith(home.filePath(".local/share/Corvane/ConfigBackups/buttons-")));
}

TEST_F(CorvaneHostAppTest, WithoutADeckNothingElseStarts) {
    home.writeFile(".corvane/buttons.yaml", "version: 3\ngrid:\n  columns: 3\npages: []\n");
    CorvaneHostApp app({clock, http, secrets}, HostSettings{}, print);
    start(app);
    EXPECT_EQ(terminal.back(),
              "Deck not loaded: Unsupported config version 3. Expected version 1. Update your config file.");
    EXPECT_EQ(app.snapshotStore(), nullptr);
}

}  // namespace
}  // namespace corvane
