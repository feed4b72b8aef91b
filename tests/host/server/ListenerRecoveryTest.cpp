// Listener recovery on a simulated clock, listener and network path; one real listener for a
// port that another socket holds.

#include "host/platform/network/QtTcpListener.h"
#include "host/platform/network/TcpListener.h"
#include "host/server/ServerRecoveryState.h"
#include "tests/host/server/PhoneLinkFixture.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedTcpListeners.h"

#include <net/if.h>
#include <QtNetwork/QTcpServer>

#include <algorithm>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

// A failure that is not about the port being taken, and therefore one that the server answers with
// retries.
const ListenerFailure networkDown{ENETDOWN, "Network is down"};

// Swaps the fixture's server for one whose listeners come from `listeners`. A test decides when
// the current listener is ready or fails, moves the clock, and reads listenersMade to see whether
// a restart took place, since each restart makes a new listener.
class ListenerRecoveryTest : public PhoneLinkFixture {
protected:
    ListenerRecoveryTest() {
        // Released before the server is replaced, so that it does not outlive the server the
        // fixture made.
        coordinator.reset();
        server = std::make_unique<WebSocketServer>(
            configState,
            WebSocketServer::Platform{clock, random, keychain, userDefaults, diagnostics, listeners.factory(),
                                      paths.factory()},
            WebSocketServer::Settings{});
    }
    // The server holds a listener that `listeners` made and keeps count of: it goes first.
    ~ListenerRecoveryTest() override { server.reset(); }

    // Fails the current listener and returns after how long the next one was made.
    std::chrono::milliseconds retryDelayAfterFailure() {
        listeners.reportFailed(networkDown);
        // Counted after the report, so that just a listener made while the clock advances ends the
        // loop. The clock moves in steps of one second: for a retry due after 15 s the loop runs
        // 15 times and returns 15 s. If no retry comes, it gives up and returns ten minutes.
        const int made = listeners.listenersMade();
        std::chrono::milliseconds waited{0};
        while (listeners.listenersMade() == made && waited < 10min) {
            clock.advance(1s);
            waited += 1s;
        }
        return waited;
    }

    std::optional<std::string> errorText() const {
        if (!server->error()) return std::nullopt;
        return server->error()->errorDescription();
    }

    SimulatedTcpListeners listeners;
};

TEST(ServerRecoveryStateTest, ThreeFastPlansThenSlowOnesUntilReset) {
    ServerRecoveryState state({5s, 15s, 30s}, 60s);
    using Plan = ServerRecoveryState::RetryPlan;
    // A fast plan holds the delay, the number of the attempt and the number of fast attempts there
    // are: the second call gives 15 s, attempt 2 of 3.
    EXPECT_EQ(state.nextRetryPlan(), (Plan{Plan::Fast{5s, 1, 3}}));
    EXPECT_EQ(state.nextRetryPlan(), (Plan{Plan::Fast{15s, 2, 3}}));
    EXPECT_EQ(state.nextRetryPlan(), (Plan{Plan::Fast{30s, 3, 3}}));
    EXPECT_EQ(state.nextRetryPlan(), (Plan{Plan::Slow{60s}}));
    // Once the fast delays are used up, the state stays with the slow plan however often it is
    // asked, until resetAttempts.
    EXPECT_EQ(state.nextRetryPlan(), (Plan{Plan::Slow{60s}}));
    state.resetAttempts();
    EXPECT_EQ(state.nextRetryPlan(), (Plan{Plan::Fast{5s, 1, 3}}));
    // Each listener gets a generation, by which a late callback can be told from one of the
    // current listener; invalidating makes the number stale without a new listener having begun.
    const auto generation = state.beginListener();
    EXPECT_TRUE(state.isCurrentListener(generation));
    state.invalidateListener();
    EXPECT_FALSE(state.isCurrentListener(generation));
}

TEST_F(ListenerRecoveryTest, FailuresAreRetriedAfter5_15_30And60SecondsThen5Again) {
    server->start(9100);
    LogCapture log;
    EXPECT_EQ(retryDelayAfterFailure(), 5s);
    // The retry has already made a new listener by now, yet the error stays: a listener that has
    // not reported ready does not clear it.
    EXPECT_EQ(errorText(), "WebSocket listener failed: Network is down. Will attempt to restart.");
    EXPECT_EQ(retryDelayAfterFailure(), 15s);
    EXPECT_EQ(retryDelayAfterFailure(), 30s);
    EXPECT_EQ(retryDelayAfterFailure(), 60s);
    // During the slow phase the text names the retry interval in place of the failure's own
    // message.
    EXPECT_EQ(errorText(),
              "WebSocket listener failed: Automatically retrying every 60 seconds.... Will attempt to restart.");
    // After a slow retry the server begins again with the fast delays, unlike the bare state
    // tested above, which stays slow until it is reset.
    EXPECT_EQ(retryDelayAfterFailure(), 5s);
    EXPECT_TRUE(log.contains("Will attempt restart 1/3 in 5s..."));
    EXPECT_TRUE(log.contains("Fast retries exhausted. Switching to slow periodic retry (every 60s)."));
    // The listener made by start and five more from the retries, all on the port first asked for.
    EXPECT_EQ(listeners.ports(), std::vector<std::uint16_t>(6, 9100));
    EXPECT_FALSE(server->isRunning());
}

TEST_F(ListenerRecoveryTest, AReadyListenerResetsTheAttemptsAndClearsTheError) {
    server->start(9100);
    EXPECT_EQ(retryDelayAfterFailure(), 5s);
    EXPECT_EQ(retryDelayAfterFailure(), 15s);
    // The third listener is the one that becomes ready, after two failures.
    listeners.reportReady();
    EXPECT_TRUE(server->isRunning());
    EXPECT_FALSE(server->error());
    // Without the reset this would be the third fast attempt, after 30 s.
    EXPECT_EQ(retryDelayAfterFailure(), 5s);
}

TEST_F(ListenerRecoveryTest, AStaleRetryDoesNothingAfterStopOrRestart) {
    server->start(9100);
    listeners.reportFailed(networkDown);
    server->stop();
    // Longer than the longest retry delay, so a retry that was still pending would have run.
    clock.advance(10min);
    EXPECT_EQ(listeners.listenersMade(), 1);

    server->start(9100);
    listeners.reportFailed(networkDown);
    server->restartFromHealthCheck();
    // One listener from the first start, one from the second and one from the health check's
    // restart; the retry pending from the failure must not add a fourth.
    EXPECT_EQ(listeners.listenersMade(), 3);
    EXPECT_FALSE(server->error());
    clock.advance(10min);
    EXPECT_EQ(listeners.listenersMade(), 3);

    // Nor after a ready listener, even one of a start made meanwhile.
    listeners.reportFailed(networkDown);
    // Made while a retry is pending. The count of 4 below shows that neither this start nor the
    // ready report left that retry in force.
    server->start(9100);
    listeners.reportReady();
    clock.advance(10min);
    EXPECT_EQ(listeners.listenersMade(), 4);
}

TEST_F(ListenerRecoveryTest, LateReportsOfAReplacedListenerAreIgnored) {
    server->start(9100);
    auto first = listeners.liveListeners();
    // A start while a listener exists replaces it, and the new port applies.
    server->start(9200);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(listeners.liveListeners(), 1);  // the old one is gone and can report nothing
    listeners.reportReady();
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(server->port(), 9200);
}

TEST_F(ListenerRecoveryTest, APortHeldByAnotherSocketIsInUseAndNotRetried) {
    QTcpServer holder;
    // Port 0 lets the system choose a free port, which this socket then holds for the first part
    // of the test.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    coordinator.reset();
    // A real listener is needed here for the system to refuse the port. The clock stays simulated,
    // so a retry would show as a pending call.
    server = std::make_unique<WebSocketServer>(
        configState,
        WebSocketServer::Platform{clock, random, keychain, userDefaults, diagnostics,
                                  QtTcpListener::factory(QHostAddress::LocalHost), paths.factory()},
        WebSocketServer::Settings{});
    LogCapture log;
    server->start(holder.serverPort());
    ASSERT_TRUE(waitUntil([&] { return server->error().has_value(); }));
    EXPECT_EQ(server->error(), ServerError::portInUse(holder.serverPort()));
    EXPECT_EQ(server->error()->shortMessage(), "Port " + std::to_string(holder.serverPort()) + " in use");
    EXPECT_TRUE(log.contains(
        QStringLiteral("Port %1 is in use. Change port in config or close conflicting app.").arg(holder.serverPort())));
    // A port in use schedules no retry, since the same port would be refused for as long as the
    // other socket holds it.
    EXPECT_EQ(clock.pendingCalls(), 0u);
    // The error tells it all: each error line is one the terminal leaves to it.
    for (const auto& line : log.lines()) {
        // Each critical line must contain one of the texts in failureLogTexts; a new error message
        // written on this path has to be added there, or this check fails.
        if (line.type != QtCriticalMsg) continue;
        EXPECT_TRUE(std::ranges::any_of(RecoveringListener::failureLogTexts, [&line](std::string_view text) {
            return line.message.contains(QString::fromLatin1(text));
        })) << line.message.toStdString();
    }

    // The health check's restart clears the error and tries the same port again.
    holder.close();
    server->restartFromHealthCheck();
    EXPECT_FALSE(server->error());
    EXPECT_TRUE(waitUntil([&] { return server->isRunning(); }));
}

TEST_F(ListenerRecoveryTest, TheNetworkComingBackDuringASlowRetryRestartsAtOnce) {
    server->start(9100);
    listeners.reportFailed(networkDown);
    EXPECT_EQ(paths.liveMonitors(), 0);  // no listener was ready: nothing watches during fast retries
    // The three waits of 5, 15 and 30 s use up the fast attempts, so the fourth failure leads to
    // the slow plan.
    clock.advance(5s);
    listeners.reportFailed(networkDown);
    clock.advance(15s);
    listeners.reportFailed(networkDown);
    clock.advance(30s);
    listeners.reportFailed(networkDown);  // the slow plan starts a monitor
    // The first listener and the three made by fast retries; the slow retry has not run yet.
    ASSERT_EQ(listeners.listenersMade(), 4);
    ASSERT_EQ(paths.liveMonitors(), 1);

    paths.report(NetworkPathStatus::satisfied);  // the first report only records the status
    paths.report(NetworkPathStatus::unsatisfied);
    EXPECT_EQ(listeners.listenersMade(), 4);
    LogCapture log;
    // The restart is caused by the change from unsatisfied to satisfied. The satisfied report at
    // the beginning had no earlier status to differ from and restarted nothing.
    paths.report(NetworkPathStatus::satisfied);
    EXPECT_EQ(listeners.listenersMade(), 5);
    EXPECT_TRUE(log.contains("Network recovered while server is down. Attempting restart."));
    clock.advance(60s);
    EXPECT_EQ(listeners.listenersMade(), 5);  // the slow retry was cancelled
}

TEST_F(ListenerRecoveryTest, APathChangeDuringAFastRetryRestartsNothing) {
    server->start(9100);
    listeners.reportReady();  // a ready listener starts the monitor
    ASSERT_EQ(paths.liveMonitors(), 1);
    // Recorded before the failure, so that the satisfied report below is a real recovery. That
    // still restarts nothing, because a fast retry is already on its way.
    paths.report(NetworkPathStatus::unsatisfied);
    listeners.reportFailed(networkDown);
    paths.report(NetworkPathStatus::satisfied);
    EXPECT_EQ(listeners.listenersMade(), 1);
    clock.advance(5s);
    // This one comes from the fast retry at its normal time, not from the path change.
    EXPECT_EQ(listeners.listenersMade(), 2);
}

TEST_F(ListenerRecoveryTest, PathChangesRecheckTheNetworkAndPublishOnlyChanges) {
    server->start(9100);
    listeners.reportReady();
    int published = 0;
    // Connected after the start, so what the start's own diagnosis may publish is not counted.
    QObject::connect(server.get(), &WebSocketServer::networkWarningsChanged, [&] { ++published; });
    LogCapture log;
    // A path report runs the network check again, but the result is the same as before, so no
    // signal is sent.
    paths.report(NetworkPathStatus::satisfied);
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(log.contains("Network configuration issue"));

    constexpr unsigned int physical = IFF_UP | IFF_RUNNING | IFF_BROADCAST;
    // The same address on a physical and on a point-to-point interface is what counts as a
    // duplicate here.
    interfaces.setAddresses(std::vector{InterfaceAddress::ipv4("en0", "10.0.0.2", physical),
                                        InterfaceAddress::ipv4("utun3", "10.0.0.2", IFF_UP | IFF_POINTOPOINT)});
    paths.report(NetworkPathStatus::satisfied);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(server->networkWarnings(), (std::vector{NetworkWarning::duplicateIP("10.0.0.2", {"en0", "utun3"})}));
    EXPECT_TRUE(log.contains("Network configuration issue detected: 1 warning(s)"));
    // Without interfaces there is no duplicate left, so the warning list becomes empty and the end
    // of the problem is logged.
    interfaces.setAddresses(std::vector<InterfaceAddress>{});
    paths.report(NetworkPathStatus::satisfied);
    EXPECT_TRUE(server->networkWarnings().empty());
    EXPECT_TRUE(log.contains("Network configuration issue resolved"));
}

TEST_F(ListenerRecoveryTest, EveryStartDiagnosesTheNetworkAndWithoutAMonitorNothingWatches) {
    // Both settings come before the start, because the start runs the diagnosis and the warning is
    // expected right after it.
    firewall.statusAnswer = ApplicationFirewall::Status::unknown;
    paths.setAvailable(false);
    server->start(9100);
    EXPECT_EQ(server->networkWarnings(), (std::vector{NetworkWarning::firewallAccessUnknown("firewalld", 50123)}));
    // A ready listener would normally start a monitor. With none to be had, the server still runs,
    // just without watching the path.
    listeners.reportReady();
    EXPECT_EQ(paths.monitorsMade(), 0);
    EXPECT_TRUE(server->isRunning());
}

TEST_F(ListenerRecoveryTest, StopKeepsTheErrorAndPortZeroIsInvalid) {
    server->start(9100);
    // Called for its effect, not its result: the listener fails, the retry after 5 s makes the
    // second one, and that one fails on the next line.
    retryDelayAfterFailure();
    listeners.reportFailed(networkDown);
    server->stop();
    EXPECT_TRUE(server->error());
    EXPECT_FALSE(server->isRunning());
    server->start(0);
    EXPECT_EQ(server->error(), ServerError::invalidPort(0));
    // Port 0 is refused before a listener is made, so the count stays at two. The new error takes
    // the place of the one that stop had kept.
    EXPECT_EQ(listeners.listenersMade(), 2);
}

}  // namespace
}  // namespace corvane::host_test
