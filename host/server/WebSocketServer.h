#pragma once

#include "host/config/ConfigDeliveryTransport.h"
#include "host/config/ConfigError.h"
#include "host/platform/network/NetworkPathMonitor.h"
#include "host/platform/network/TcpListener.h"
#include "host/platform/time/Clock.h"
#include "host/server/EditRequestHandling.h"
#include "host/server/HeapRelease.h"
#include "host/server/MediaTransfers.h"
#include "host/server/NetworkWarning.h"
#include "host/server/PairingCode.h"
#include "host/server/PairingCodeStore.h"
#include "host/server/PeerLog.h"
#include "host/server/PhoneAuthentication.h"
#include "host/server/PhoneConnections.h"
#include "host/server/PhoneLinkCollaborators.h"
#include "host/server/PhoneRequestServices.h"
#include "host/server/RecoveringListener.h"
#include "host/server/ServerError.h"
#include "host/server/ServerRecoveryState.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace corvane {

class ClientConnection;
class HostConfigReading;
class KeychainHelper;
class NetworkDiagnostics;
class PhoneRequestDispatcher;
class RandomSource;
struct InboundClientMessage;
struct MacContext;

// The host end of the phone link, and the face the rest of the host sees of it. It puts
// together the listener and its recovery (RecoveringListener), the open connections and their
// admission (PhoneConnections), the pairing code (PairingCode), the challenge and the sessions
// (PhoneAuthentication), the uploads and stored media (MediaTransfers) and the requests
// (PhoneRequestDispatcher, over the services the application hands over). It publishes the
// state the menu shows and is the publication coordinator's transport to the phones. Main
// thread only.
//
// The lines that peers cause are folded (PeerLog), and memory freed after large buffers goes
// back to the system (HeapRelease).
class WebSocketServer final : public QObject, public ConfigDeliveryTransport {
    Q_OBJECT
public:
    struct Platform {
        Clock& clock;
        RandomSource& random;
        // Where the pairing code is kept, and the user settings that may hold an older copy.
        KeychainHelper& keychain;
        QSettings& userDefaults;
        const NetworkDiagnostics& diagnostics;
        TcpListener::Factory listeners;
        NetworkPathMonitor::Factory pathMonitors;
    };
    struct Settings {
        // The process's launch arguments: "--test-mode" among them turns test mode on.
        QStringList launchArguments;
        // The fixed pairing code of test mode.
        std::string testModePairingCode{PairingCodeStore::defaultTestModeCode};
        std::chrono::milliseconds handshakeTimeout{10'000};
    };

    static constexpr std::size_t maxInFlightRequests = 32;
    static constexpr std::chrono::seconds sessionCleanupInterval{300};

    // Restores or creates the pairing code; the listener is not started.
    WebSocketServer(const HostConfigReading& configState, Platform platform, Settings settings,
                    QObject* parent = nullptr);
    ~WebSocketServer() override;

    // ---- Listener

    // Starts a listener of a new generation on the port; existing connections stay.
    void start(std::uint16_t port);
    // Stops the listener and every connection; nothing is retried afterwards.
    void stop();
    // Stops, clears the error and starts again on the same port.
    void restartFromHealthCheck();

    // ---- Pairing

    // A new code, saved; every connection is de-authenticated and challenged again.
    void regeneratePairingCode();

    // ---- The services phones' requests reach, which the application hands over

    PhoneRequestServices& requestServices() { return requestServices_; }
    const PhoneRequestServices& requestServices() const { return requestServices_; }

    // ---- Published state

    int connectedClientCount() const { return connections_.authenticatedCount(); }
    const std::optional<ServerError>& error() const { return listener_.error(); }
    // The port last given to start(); 0 before.
    std::uint16_t port() const { return listener_.port(); }
    bool isRunning() const override { return listener_.isRunning(); }
    const std::string& pairingCode() const { return pairingCode_.code(); }
    const std::vector<NetworkWarning>& networkWarnings() const { return listener_.networkWarnings(); }
    // Why the current pairing code could not be saved in the keyring; absent while it is
    // saved (and in test mode, where nothing is saved).
    const std::optional<std::string>& pairingCodeStorageError() const { return pairingCode_.storageError(); }

    // ---- The deck's transport to the phones

    std::vector<ConfigRecipient> configRecipients() const override;
    void deliver(const ServerMessage& message, const QUuid& connection) override;
    void markSectionDataSent(const std::set<SectionType>& kinds, const QUuid& connection) override;
    // The desktop's context, to every authenticated phone.
    void broadcastContextUpdate(const MacContext& context);

    // ---- What the request handling relies on

    // "--test-mode" among the launch arguments, or CORVANE_TEST_MODE set (even empty).
    bool isTestMode() const;
    // CORVANE_DEPLOYMENT_PROFILE read afresh: "hosted_service" in any letter case, else "local_host".
    std::string deploymentProfile() const;
    std::vector<std::string> advertisedCapabilityProfiles() const;
    const HostConfigReading& configState() const { return configState_; }
    Clock& clock() { return platform_.clock; }

    // The challenge and the sessions of the connections.
    PhoneAuthentication& authentication() { return authentication_; }
    // The lines that what phones send makes the phone link write.
    PeerLog& peerLog() { return peerLog_; }

    // The uploads and stored media of all phones.
    MediaTransfers& mediaTransfers() { return mediaTransfers_; }
    // Drops expired uploads and media; every connection hears of each upload dropped.
    void cleanupExpiredMediaState();

    // The listener's generation, for tests of late events.
    const ServerRecoveryState& recoveryState() const { return listener_.recoveryState(); }

Q_SIGNALS:
    void connectedClientCountChanged();
    void errorChanged();
    void portChanged();
    void runningChanged();
    void pairingCodeChanged();
    void networkWarningsChanged();
    void pairingCodeStorageErrorChanged();

private:
    void connectionReady(ClientConnection& connection);
    QCoro::Task<> handleInbound(QPointer<ClientConnection> connection, InboundClientMessage inbound);
    void sendProtocolHello(ClientConnection& connection);
    void startSessionCleanup();
    void forwardSignals();

    const HostConfigReading& configState_;
    Platform platform_;
    Settings settings_;
    PhoneRequestServices requestServices_;
    PeerLog peerLog_;
    HeapRelease heapRelease_;
    MediaTransfers mediaTransfers_;
    PairingCode pairingCode_;
    PhoneConnections connections_;
    PhoneAuthentication authentication_;
    RecoveringListener listener_;
    std::unique_ptr<PhoneRequestDispatcher> dispatcher_;
    std::unique_ptr<ScheduledCall> sessionCleanupTask_;
};

}  // namespace corvane
