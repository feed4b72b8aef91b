#pragma once

#include "host/config/ConfigDeliveryTransport.h"
#include "host/config/ConfigError.h"
#include "host/platform/network/NetworkPathMonitor.h"
#include "host/platform/network/TcpListener.h"
#include "host/platform/time/Clock.h"
#include "host/server/AuthenticationLimits.h"
#include "host/server/ConnectionAdmission.h"
#include "host/server/EditRequestHandling.h"
#include "host/server/HeapRelease.h"
#include "host/server/MediaTransfers.h"
#include "host/server/NetworkWarning.h"
#include "host/server/PairingCodeStore.h"
#include "host/server/PeerLog.h"
#include "host/server/PhoneLinkCollaborators.h"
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

class QHostAddress;
class QSettings;
class QWebSocketServer;

namespace corvane {

class BarcodeButtons;
class ClientConnection;
class ConfigPublicationCoordinator;
class HostConfigReading;
class KeychainHelper;
class NetworkDiagnostics;
class PhoneRequestDispatcher;
class ProductCacheService;
class ProductLookupService;
class RandomSource;
class TranscriptionKeeping;
struct InboundClientMessage;
struct MacContext;

// The host end of the phone link: the WebSocket listener, the table of open phone
// connections, the pairing code and the challenge that authenticates each connection, the
// request limits, and the state the menu shows. It recovers by itself when its listener fails,
// and it is the publication coordinator's transport to the phones. Main thread only.
//
// Connections are admitted before anything is read from them (at most 10 open, at most 3 not
// authenticated from one address, 20 accepted per minute); each must complete its WebSocket
// handshake in time and authenticate within 60 s of connecting, or it is closed. The lines
// that peers cause are folded (PeerLog), and memory freed after large buffers goes back to the
// system (HeapRelease).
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
    // What barcode scans ask.
    struct Products {
        ProductCacheService& cache;
        ProductLookupService& lookup;
    };
    struct Settings {
        // The process's launch arguments: "--test-mode" among them turns test mode on.
        QStringList launchArguments;
        // The fixed pairing code of test mode.
        std::string testModePairingCode{PairingCodeStore::defaultTestModeCode};
        std::chrono::milliseconds handshakeTimeout{10'000};
    };

    static constexpr std::size_t maxInFlightRequests = 32;
    static constexpr std::chrono::seconds authenticationDeadline{60};
    static constexpr std::chrono::seconds sessionCleanupInterval{300};

    using LoadTestConfig = std::function<QCoro::Task<std::expected<void, ConfigError>>(std::string path)>;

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

    // ---- Collaborators and callbacks the application installs

    void setPublicationCoordinator(ConfigPublicationCoordinator* coordinator) { publicationCoordinator_ = coordinator; }
    void setProducts(std::optional<Products> products) {
        products_.reset();
        if (products) products_.emplace(*products);
    }
    ConfigPublicationCoordinator* publicationCoordinator() const { return publicationCoordinator_; }
    // The deck's barcode buttons that scans toggle and add; none leaves the deck alone.
    void setBarcodeButtons(BarcodeButtons* buttons) { barcodeButtons_ = buttons; }
    BarcodeButtons* barcodeButtons() const { return barcodeButtons_; }
    // Switches the host to another deck file ("client.load_test_config", test mode only).
    LoadTestConfig onLoadTestConfig;
    ExecuteButton onExecute;
    UpdateButton onUpdateButton;
    UpdateGroup onUpdateGroup;
    // Each is held, not owned, and must outlive the server or be unset first.
    void setMutationService(const ButtonUpdateValidating* service) { mutationService_ = service; }
    void setTranscriptions(TranscriptionKeeping* transcriptions) { transcriptions_ = transcriptions; }
    void setDiscoveryService(DiscoveryRequests* discovery) { discoveryService_ = discovery; }
    void setEditRequestAdapter(EditRequestHandling* adapter) { editRequestAdapter_ = adapter; }
    const ButtonUpdateValidating* mutationService() const { return mutationService_; }
    TranscriptionKeeping* transcriptions() const { return transcriptions_; }
    DiscoveryRequests* discoveryService() const { return discoveryService_; }
    EditRequestHandling* editRequestAdapter() const { return editRequestAdapter_; }

    // ---- Published state

    int connectedClientCount() const { return connectedClientCount_; }
    const std::optional<ServerError>& error() const { return error_; }
    // The port last given to start(); 0 before.
    std::uint16_t port() const { return port_; }
    bool isRunning() const override { return isRunning_; }
    const std::string& pairingCode() const { return pairingCode_; }
    const std::vector<NetworkWarning>& networkWarnings() const { return networkWarnings_; }
    // Why the current pairing code could not be saved in the keyring; absent while it is
    // saved (and in test mode, where nothing is saved).
    const std::optional<std::string>& pairingCodeStorageError() const { return pairingCodeStorageError_; }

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
    // Absent until the application hands them over.
    const std::optional<Products>& products() const { return products_; }

    // True when the connection's session is valid; otherwise answers -32001 to the request,
    // challenges the connection again and returns false.
    bool requireValidSession(ClientConnection& connection, std::string_view action, const std::string& requestID);
    // De-authenticates the connection and sends it a new challenge.
    void rechallenge(ClientConnection& connection);
    // "client.authenticate".
    void handleAuthenticate(ClientConnection& connection, const std::string& response, const std::string& requestID);
    // "[AUDIT] <event> - client: <id>"; `event` is a fixed text, the kind the line is folded by.
    void logSecurityEvent(std::string_view event, const ClientConnection& connection);
    // The lines that what phones send makes the phone link write.
    PeerLog& peerLog() { return peerLog_; }

    // The uploads and stored media of all phones.
    MediaTransfers& mediaTransfers() { return mediaTransfers_; }
    // Drops expired uploads and media; every connection hears of each upload dropped.
    void cleanupExpiredMediaState();

    // The listener's generation, for tests of late events.
    const ServerRecoveryState& recoveryState() const { return recoveryState_; }

Q_SIGNALS:
    void connectedClientCountChanged();
    void errorChanged();
    void portChanged();
    void runningChanged();
    void pairingCodeChanged();
    void networkWarningsChanged();
    void pairingCodeStorageErrorChanged();

private:
    // ---- Listener and recovery
    void listenerReady();
    void listenerFailed(const ListenerFailure& failure);
    void retireListener();
    void scheduleRetry(const ServerRecoveryState::RetryPlan& plan);
    void cancelScheduledRetry();
    void startNetworkMonitoring();
    void stopNetworkMonitoring();
    void networkPathChanged(NetworkPathStatus status);
    void recheckNetworkConfiguration();

    // ---- Connections
    void handleNewConnection(qintptr descriptor);
    void webSocketsConnected();
    void connectionReady(ClientConnection& connection);
    QCoro::Task<> handleInbound(QPointer<ClientConnection> connection, InboundClientMessage inbound);
    void handleDisconnect(const QUuid& id);
    void closeUnauthenticated(const QUuid& id);
    void cancelAllConnections();
    ClientConnection* connection(const QUuid& id) const;
    std::size_t unauthenticatedConnectionsFrom(const QHostAddress& address) const;
    void refreshConnectedClientCount();
    void sendProtocolHello(ClientConnection& connection);
    void sendChallenge(ClientConnection& connection);
    std::string newNonce();

    // ---- Sessions
    void startSessionCleanup();
    void cleanupExpiredSessions();

    // ---- Publishing
    void setError(std::optional<ServerError> error);
    void setRunning(bool running);
    void setPort(std::uint16_t port);
    void setPairingCode(std::string code);
    void setNetworkWarnings(std::vector<NetworkWarning> warnings);
    void setPairingCodeStored(bool stored);

    const HostConfigReading& configState_;
    Platform platform_;
    Settings settings_;
    std::optional<Products> products_;
    PeerLog peerLog_;
    HeapRelease heapRelease_;
    PairingCodeStore pairingCodeStore_;
    AuthenticationLimits authLimits_;
    ConnectionAdmission admission_;
    std::unique_ptr<PhoneRequestDispatcher> dispatcher_;
    BarcodeButtons* barcodeButtons_ = nullptr;
    ConfigPublicationCoordinator* publicationCoordinator_ = nullptr;
    const ButtonUpdateValidating* mutationService_ = nullptr;
    TranscriptionKeeping* transcriptions_ = nullptr;
    DiscoveryRequests* discoveryService_ = nullptr;
    EditRequestHandling* editRequestAdapter_ = nullptr;
    MediaTransfers mediaTransfers_;

    std::unique_ptr<QWebSocketServer> webSocketServer_;
    std::unique_ptr<TcpListener> listener_;
    // A listener given up from inside its own report, freed at the next change of listener.
    std::unique_ptr<TcpListener> retiredListener_;
    std::map<QUuid, ClientConnection*> connections_;

    ServerRecoveryState recoveryState_;
    std::unique_ptr<ScheduledCall> retryTask_;
    std::optional<ServerRecoveryState::RetryPlan> scheduledRetryPlan_;
    std::unique_ptr<NetworkPathMonitor> pathMonitor_;
    std::optional<NetworkPathStatus> lastNetworkPathStatus_;
    std::unique_ptr<ScheduledCall> sessionCleanupTask_;

    int connectedClientCount_ = 0;
    std::optional<ServerError> error_;
    std::uint16_t port_ = 0;
    bool isRunning_ = false;
    std::string pairingCode_;
    std::vector<NetworkWarning> networkWarnings_;
    std::optional<std::string> pairingCodeStorageError_;
};

}  // namespace corvane
