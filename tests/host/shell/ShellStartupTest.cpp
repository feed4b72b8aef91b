// The start-up order around the phone link: the server starts last, Bonjour follows it, and a
// host started without a deck sets up once the first deck loads.

#include "tests/host/shell/ShellFixture.h"

namespace corvane {
namespace {

using host_test::waitUntil;

// Starts the whole host and watches when its server listens and what Bonjour publishes. One test
// begins with a good deck and checks what is ready by the time the server is asked to listen; the
// other begins with a broken deck and lets reloads bring the first good one. Signals are connected
// before the step that raises them, and what happens later is awaited with waitUntil.
class ShellStartupTest : public host_test::ShellTest {};

TEST_F(ShellStartupTest, TheServerStartsLastAndBonjourFollowsWhetherItRuns) {
    const std::uint16_t port = writeDeckOnAFreePort();
    app = makeApp();
    WebSocketServer& server = app->phoneLink().server();
    // What was set up when the server was asked to listen.
    bool servedDeckReady = false;
    // Connected before start, since the signal comes during it. The flag records the state at that
    // moment; checking after start could not show the order.
    QObject::connect(&server, &WebSocketServer::portChanged, [&] {
        servedDeckReady = app->configState().effective() && app->editRequests() && app->snapshotStore();
    });
    start(*app);
    EXPECT_TRUE(servedDeckReady);
    ASSERT_TRUE(waitUntil([&] { return server.isRunning(); }));
    ASSERT_EQ(publisher.published.size(), 1u);
    EXPECT_EQ(publisher.published[0].txtRecord[1], (std::pair<std::string, std::string>{"port", std::to_string(port)}));

    server.stop();
    EXPECT_EQ(publisher.withdrawals, 1);
    EXPECT_FALSE(app->phoneLink().bonjourAdvertiser().isAdvertising());
    // The same server is started again on the same port, which must publish a second time after
    // the withdrawal.
    server.start(port);
    ASSERT_TRUE(waitUntil([&] { return server.isRunning(); }));
    EXPECT_EQ(publisher.published.size(), 2u) << "advertising again with the running server";
}

TEST_F(ShellStartupTest, WithoutADeckNothingIsServedUntilTheFirstDeckLoadsThenTheSetupRunsOnce) {
    // The list is never closed, so this is not valid YAML and no deck comes of it.
    home.writeFile(".corvane/buttons.yaml", "version: 1\npages: [\n");
    app = makeApp();
    start(*app);
    WebSocketServer& server = app->phoneLink().server();
    EXPECT_EQ(server.port(), 0);
    EXPECT_FALSE(app->configState().effective());
    EXPECT_EQ(terminal.filter("Deck: ").size(), 1);

    const std::uint16_t port = writeDeckOnAFreePort();
    bool setUpAgain = false;
    // Connected after the start, so it can only hear of a setup that a reload brings about.
    QObject::connect(app.get(), &CorvaneHostApp::initialSetupFinished, [&] { setUpAgain = true; });
    app->configService().reloadConfig();
    ASSERT_TRUE(waitUntil([&] { return setUpAgain; }));
    ASSERT_TRUE(waitUntil([&] { return server.isRunning(); }));
    EXPECT_EQ(server.port(), port);
    ASSERT_TRUE(app->configState().effective());
    EXPECT_EQ(app->configState().effective()->server.port, port);

    setUpAgain = false;
    // A broken deck followed by a good one repeats the situation of the first load, but now with
    // the setup already done.
    home.writeFile(".corvane/buttons.yaml", "version: 1\npages: [\n");
    app->configService().reloadConfig();
    writeDeckOnPort(port);
    app->configService().reloadConfig();
    // Gives a late signal 100 ms to arrive, as its absence cannot be waited for.
    host_test::processEventsFor(std::chrono::milliseconds{100});
    EXPECT_FALSE(setUpAgain) << "the setup runs at most once";
    // Only one more than after the start, although three reloads have run since.
    EXPECT_EQ(terminal.filter("Deck: ").size(), 2);
}

}  // namespace
}  // namespace corvane
