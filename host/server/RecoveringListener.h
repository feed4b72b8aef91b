#pragma once

#include "host/platform/network/NetworkPathMonitor.h"
#include "host/platform/network/TcpListener.h"
#include "host/platform/time/Clock.h"
#include "host/server/NetworkWarning.h"
#include "host/server/ServerError.h"
#include "host/server/ServerRecoveryState.h"

#include <QtCore/QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

class NetworkDiagnostics;

// The phone link's listening socket and its recovery. A listener that fails is tried again by
// itself: three fast retries, then one a minute, sooner when the network comes back while it
// waits; a port in use is reported and not retried. Each start is a new generation, and what
// an older listener reports afterwards is dropped. Publishes whether it runs, its port, its
// error and the network's warnings. Main thread only.
class RecoveringListener final : public QObject {
    Q_OBJECT
public:
    struct Platform {
        Clock& clock;
        const NetworkDiagnostics& diagnostics;
        TcpListener::Factory listeners;
        NetworkPathMonitor::Factory pathMonitors;
    };
    // What the phone link does as the listener changes.
    struct Events {
        // The listener runs; called once it says so.
        std::function<void()> ready;
        // The listener failed; called once it no longer says it runs.
        std::function<void()> failed;
        // The listener was asked to stop; called before it no longer says it runs.
        std::function<void()> stopped;
        // A connection of the current listener, whose descriptor the callee owns.
        std::function<void(qintptr descriptor)> newConnection;
    };

    // The fixed parts of the error lines logged when a listener cannot listen, each of which
    // the error() tells as well.
    static constexpr std::array<std::string_view, 4> failureLogTexts{
        "WebSocket server failed: ", "Change port in config or close conflicting app.",
        "Failed to create listener: ", "Invalid port number: "};

    RecoveringListener(Platform platform, Events events, QObject* parent = nullptr);
    ~RecoveringListener() override;

    // Starts a listener of a new generation on the port.
    void start(std::uint16_t port);
    // Stops the listener; nothing is retried afterwards.
    void stop();
    // Stops, clears the error and starts again on the same port.
    void restart();

    bool isRunning() const { return isRunning_; }
    // The port last given to start(); 0 before.
    std::uint16_t port() const { return port_; }
    const std::optional<ServerError>& error() const { return error_; }
    const std::vector<NetworkWarning>& networkWarnings() const { return networkWarnings_; }
    const ServerRecoveryState& recoveryState() const { return recoveryState_; }

Q_SIGNALS:
    void errorChanged();
    void portChanged();
    void runningChanged();
    void networkWarningsChanged();

private:
    void listenerReady();
    void listenerFailed(const ListenerFailure& failure);
    void retireListener();
    void scheduleRetry(const ServerRecoveryState::RetryPlan& plan);
    void cancelScheduledRetry();
    void startNetworkMonitoring();
    void stopNetworkMonitoring();
    void networkPathChanged(NetworkPathStatus status);
    void recheckNetworkConfiguration();

    void setError(std::optional<ServerError> error);
    void setRunning(bool running);
    void setPort(std::uint16_t port);
    void setNetworkWarnings(std::vector<NetworkWarning> warnings);

    Platform platform_;
    Events events_;
    std::unique_ptr<TcpListener> listener_;
    // A listener given up from inside its own report, freed at the next change of listener.
    std::unique_ptr<TcpListener> retiredListener_;
    ServerRecoveryState recoveryState_;
    std::unique_ptr<ScheduledCall> retryTask_;
    std::optional<ServerRecoveryState::RetryPlan> scheduledRetryPlan_;
    std::unique_ptr<NetworkPathMonitor> pathMonitor_;
    std::optional<NetworkPathStatus> lastNetworkPathStatus_;

    bool isRunning_ = false;
    std::uint16_t port_ = 0;
    std::optional<ServerError> error_;
    std::vector<NetworkWarning> networkWarnings_;
};

}  // namespace corvane
