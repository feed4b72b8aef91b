/*
 * Keeps one listening socket going: start() opens it, and its callbacks lead to listenerReady() or
 * to listenerFailed(), which schedules another start() unless the port is in use. Listener
 * callbacks and the scheduled retry carry a generation number from recoveryState_, so one that
 * comes after a newer start() or a stop() has no effect. While the slow retry waits, the path
 * monitor can bring the restart forward. The setters signal changes of the published state, and
 * events_ passes readiness, failure, stopping and new connections to the owner.
 */
#include "host/server/RecoveringListener.h"

#include "host/server/NetworkDiagnostics.h"
#include "host/server/ServerLogging.h"

#include <unistd.h>

#include <utility>

namespace corvane {

using namespace std::chrono_literals;

RecoveringListener::RecoveringListener(Platform platform, Events events, QObject* parent)
    : QObject(parent),
      platform_(std::move(platform)),
      events_(std::move(events)),
      recoveryState_({5s, 15s, 30s}, 60s) {}

// Frees the holders of callbacks into this object while recoveryState_ still exists. By member
// order alone it would be destroyed before both listeners, whose callbacks read it.
RecoveringListener::~RecoveringListener() {
    retryTask_.reset();
    pathMonitor_.reset();
    listener_.reset();
    retiredListener_.reset();
}

void RecoveringListener::start(std::uint16_t port) {
    setPort(port);
    qCInfo(lcWebSocketServer, "Starting WebSocket server on port %hu", port);
    cancelScheduledRetry();
    retiredListener_.reset();
    listener_.reset();
    // The generation begins before the port check, so a late report of the previous listener is
    // dropped even when port 0 leaves no new one.
    const std::uint64_t generation = recoveryState_.beginListener();
    setNetworkWarnings(platform_.diagnostics.checkForIssues());
    if (port == 0) {
        setError(ServerError::invalidPort(port));
        qCCritical(lcWebSocketServer, "Invalid port number: %hu", port);
        return;
    }
    listener_ = platform_.listeners(port, {
                                              .ready =
                                                  [this, generation] {
                                                      if (recoveryState_.isCurrentListener(generation)) listenerReady();
                                                  },
                                              .failed =
                                                  [this, generation](const ListenerFailure& failure) {
                                                      if (recoveryState_.isCurrentListener(generation))
                                                          listenerFailed(failure);
                                                  },
                                              .newConnection =
                                                  [this, generation](qintptr descriptor) {
                                                      // A descriptor belongs to whoever receives it, so
                                                      // one from an outdated listener is closed here or it
                                                      // would leak.
                                                      if (recoveryState_.isCurrentListener(generation)) {
                                                          events_.newConnection(descriptor);
                                                      } else {
                                                          ::close(static_cast<int>(descriptor));
                                                      }
                                                  },
                                          });
    // Without a listener nothing can report a failure, so no retry is scheduled on this path.
    if (!listener_) {
        setError(ServerError::failedToStart("no listener could be created"));
        qCCritical(lcWebSocketServer, "Failed to create listener: %s", "no listener could be created");
        return;
    }
    // Started only once listener_ holds it, so a failure reported from within start() finds the
    // listener there to retire.
    listener_->start();
}

void RecoveringListener::stop() {
    qCInfo(lcWebSocketServer, "Stopping WebSocket server");
    cancelScheduledRetry();
    recoveryState_.resetAttempts();
    // Makes outstanding callbacks outdated before the owner hears of the stop.
    recoveryState_.invalidateListener();
    stopNetworkMonitoring();
    retiredListener_.reset();
    listener_.reset();
    events_.stopped();
    setRunning(false);
}

void RecoveringListener::restart() {
    recoveryState_.resetAttempts();
    cancelScheduledRetry();
    setError(std::nullopt);
    stop();
    // stop() leaves port_ as it was, so the same port is used again.
    start(port_);
}

void RecoveringListener::listenerReady() {
    qCInfo(lcWebSocketServer, "WebSocket server ready on port %ld", static_cast<long>(port_));
    setError(std::nullopt);
    setRunning(true);
    recoveryState_.resetAttempts();
    cancelScheduledRetry();
    events_.ready();
    startNetworkMonitoring();
}

void RecoveringListener::listenerFailed(const ListenerFailure& failure) {
    qCCritical(lcWebSocketServer, "WebSocket server failed: %s", failure.description.c_str());
    setRunning(false);
    // From here on, further reports of the failed listener are dropped, and the retry scheduled
    // below takes the generation that follows this change.
    recoveryState_.invalidateListener();
    retireListener();
    events_.failed();
    // No plan is kept for a port in use, so a returning network does not restart the listener
    // either; that takes a new start() or restart().
    if (failure.isAddressInUse()) {
        cancelScheduledRetry();
        setError(ServerError::portInUse(port_));
        qCCritical(lcWebSocketServer, "Port %ld is in use. Change port in config or close conflicting app.",
                   static_cast<long>(port_));
        return;
    }
    // With the constructor's delays, failures in a row wait 5 s, 15 s and 30 s, and the fourth
    // gets the slow plan of 60 s.
    const auto plan = recoveryState_.nextRetryPlan();
    if (plan.isSlow()) {
        qCCritical(lcWebSocketServer, "Fast retries exhausted. Switching to slow periodic retry (every 60s).");
        setError(ServerError::listenerFailed("Automatically retrying every 60 seconds..."));
        startNetworkMonitoring();
    } else {
        const auto& fast = std::get<ServerRecoveryState::RetryPlan::Fast>(plan.value);
        setError(ServerError::listenerFailed(failure.description));
        qCInfo(lcWebSocketServer, "Will attempt restart %ld/%ld in %llus...", static_cast<long>(fast.attempt),
               static_cast<long>(fast.maxAttempts),
               static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::seconds>(fast.delay).count()));
    }
    scheduleRetry(plan);
}

// The failed listener reported from inside itself: it is freed only when the next one comes.
void RecoveringListener::retireListener() { retiredListener_ = std::move(listener_); }

void RecoveringListener::scheduleRetry(const ServerRecoveryState::RetryPlan& plan) {
    cancelScheduledRetry();
    scheduledRetryPlan_ = plan;
    // Read after listenerFailed() has invalidated the listener. Any start() or stop() in the
    // meantime changes the generation, and the retry then does nothing.
    const std::uint64_t generation = recoveryState_.listenerGeneration;
    retryTask_ = platform_.clock.schedule(plan.delay(), [this, plan, generation] {
        if (isRunning_ || !recoveryState_.isCurrentListener(generation)) return;
        retryTask_.reset();
        scheduledRetryPlan_.reset();
        // The count is cleared before the slow restart, so a failure after it is planned from a
        // fresh count.
        if (plan.isSlow()) recoveryState_.resetAttempts();
        qCInfo(lcWebSocketServer, "Scheduled retry: attempting server restart on port %ld...",
               static_cast<long>(port_));
        start(port_);
    });
}

void RecoveringListener::cancelScheduledRetry() {
    retryTask_.reset();
    scheduledRetryPlan_.reset();
}

void RecoveringListener::startNetworkMonitoring() {
    pathMonitor_.reset();
    // Forgetting the last status makes the new monitor's first report a mere baseline, which
    // cannot count as a recovery.
    lastNetworkPathStatus_.reset();
    pathMonitor_ = platform_.pathMonitors([this](NetworkPathStatus status) { networkPathChanged(status); });
    if (pathMonitor_) qCDebug(lcWebSocketServer, "Started network path monitor");
}

void RecoveringListener::stopNetworkMonitoring() {
    pathMonitor_.reset();
    lastNetworkPathStatus_.reset();
}

void RecoveringListener::networkPathChanged(NetworkPathStatus status) {
    const auto previous = std::exchange(lastNetworkPathStatus_, status);
    recheckNetworkConfiguration();
    // Only a waiting slow retry is brought forward, and only when the status turns to satisfied
    // from something else. A first report of satisfied has no previous status and restarts
    // nothing, while unsatisfied followed by satisfied does.
    const bool slowRetryPending = scheduledRetryPlan_ && scheduledRetryPlan_->isSlow();
    if (isRunning_ || !slowRetryPending || !previous || *previous == NetworkPathStatus::satisfied ||
        status != NetworkPathStatus::satisfied)
        return;
    qCInfo(lcWebSocketServer, "Network recovered while server is down. Attempting restart.");
    cancelScheduledRetry();
    recoveryState_.resetAttempts();
    start(port_);
}

void RecoveringListener::recheckNetworkConfiguration() {
    auto warnings = platform_.diagnostics.checkForIssues();
    // Path reports may come often; unchanged warnings end here, so the log tells only of changes.
    if (warnings == networkWarnings_) return;
    // Counted before the move below, which may leave the vector empty.
    const auto count = warnings.size();
    setNetworkWarnings(std::move(warnings));
    if (count > 0) {
        qCCritical(lcWebSocketServer, "Network configuration issue detected: %ld warning(s)", static_cast<long>(count));
    } else {
        qCInfo(lcWebSocketServer, "Network configuration issue resolved");
    }
}

// Like the other setters, stores the value before the signal, so a slot that reads it back sees
// the new one, and stays silent when nothing changed.
void RecoveringListener::setError(std::optional<ServerError> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT errorChanged();
}

void RecoveringListener::setRunning(bool running) {
    if (isRunning_ == running) return;
    isRunning_ = running;
    Q_EMIT runningChanged();
}

void RecoveringListener::setPort(std::uint16_t port) {
    if (port_ == port) return;
    port_ = port;
    Q_EMIT portChanged();
}

void RecoveringListener::setNetworkWarnings(std::vector<NetworkWarning> warnings) {
    if (networkWarnings_ == warnings) return;
    networkWarnings_ = std::move(warnings);
    Q_EMIT networkWarningsChanged();
}

}  // namespace corvane
