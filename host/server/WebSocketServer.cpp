// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/codec/Coding.h"
#include "core/model/CryptoHelper.h"
#include "core/protocol/MediaTransferExpiredEvent.h"
#include "core/protocol/ProtocolHelloEvent.h"
#include "core/protocol/ServerMessage.h"

#include "host/server/WebSocketServer.h"

#include "host/config/ConfigPublicationCoordinator.h"
#include "host/platform/base/RandomSource.h"
#include "host/server/ClientConnection.h"
#include "host/server/MediaLimits.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/server/PausableSocket.h"
#include "host/server/PeerAddress.h"
#include "host/server/PhoneRequestDispatcher.h"
#include "host/server/ServerLogging.h"

#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace corvane {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view testModeArgument = "--test-mode";

// Compares every byte of equally long texts, whatever the earlier ones held.
bool secureCompare(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

ServerMessage authResult(bool success, std::optional<std::string> error = std::nullopt) {
    return {ServerMessage::AuthResult{success, std::move(error)}};
}

}  // namespace

WebSocketServer::WebSocketServer(const HostConfigReading& configState, Platform platform, Settings settings,
                                 QObject* parent)
    : QObject(parent),
      configState_(configState),
      platform_(std::move(platform)),
      settings_(std::move(settings)),
      peerLog_(platform_.clock),
      pairingCodeStore_(platform_.keychain, platform_.userDefaults),
      authLimits_(platform_.clock),
      admission_(platform_.clock),
      dispatcher_(std::make_unique<PhoneRequestDispatcher>(*this)),
      mediaTransfers_(platform_.clock),
      webSocketServer_(
          std::make_unique<QWebSocketServer>(QStringLiteral("Corvane Host"), QWebSocketServer::NonSecureMode)),
      recoveryState_({5s, 15s, 30s}, 60s) {
    webSocketServer_->setHandshakeTimeout(settings_.handshakeTimeout);
    connect(webSocketServer_.get(), &QWebSocketServer::newConnection, this, &WebSocketServer::webSocketsConnected);

    if (isTestMode()) {
        pairingCode_ = settings_.testModePairingCode;
        qCInfo(lcWebSocketServer, "Running in TEST MODE with the test pairing code");
        return;
    }
    auto restored = pairingCodeStore_.restoreOrCreate(platform_.random);
    pairingCode_ = std::move(restored.code);
    setPairingCodeStored(restored.stored);
}

WebSocketServer::~WebSocketServer() {
    retryTask_.reset();
    sessionCleanupTask_.reset();
    pathMonitor_.reset();
    listener_.reset();
    retiredListener_.reset();
    // Connections that ended and wait for their deletion go too, before what they use.
    for (ClientConnection* connection : findChildren<ClientConnection*>(Qt::FindDirectChildrenOnly)) {
        connection->cancel();
        delete connection;
    }
    connections_.clear();
}

// ---- Listener

void WebSocketServer::start(std::uint16_t port) {
    setPort(port);
    qCInfo(lcWebSocketServer, "Starting WebSocket server on port %hu", port);
    cancelScheduledRetry();
    retiredListener_.reset();
    listener_.reset();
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
                                                      if (recoveryState_.isCurrentListener(generation)) {
                                                          handleNewConnection(descriptor);
                                                      } else {
                                                          ::close(static_cast<int>(descriptor));
                                                      }
                                                  },
                                          });
    if (!listener_) {
        setError(ServerError::failedToStart("no listener could be created"));
        qCCritical(lcWebSocketServer, "Failed to create listener: %s", "no listener could be created");
        return;
    }
    listener_->start();
}

void WebSocketServer::stop() {
    qCInfo(lcWebSocketServer, "Stopping WebSocket server");
    cancelScheduledRetry();
    recoveryState_.resetAttempts();
    recoveryState_.invalidateListener();
    sessionCleanupTask_.reset();
    stopNetworkMonitoring();
    retiredListener_.reset();
    listener_.reset();
    cancelAllConnections();
    setRunning(false);
}

void WebSocketServer::restartFromHealthCheck() {
    recoveryState_.resetAttempts();
    cancelScheduledRetry();
    setError(std::nullopt);
    stop();
    start(port_);
}

void WebSocketServer::listenerReady() {
    qCInfo(lcWebSocketServer, "WebSocket server ready on port %ld", static_cast<long>(port_));
    setError(std::nullopt);
    setRunning(true);
    recoveryState_.resetAttempts();
    cancelScheduledRetry();
    startSessionCleanup();
    startNetworkMonitoring();
}

void WebSocketServer::listenerFailed(const ListenerFailure& failure) {
    qCCritical(lcWebSocketServer, "WebSocket server failed: %s", failure.description.c_str());
    setRunning(false);
    recoveryState_.invalidateListener();
    retireListener();
    cancelAllConnections();
    authLimits_.clear();
    admission_.clear();
    if (failure.isAddressInUse()) {
        cancelScheduledRetry();
        setError(ServerError::portInUse(port_));
        qCCritical(lcWebSocketServer, "Port %ld is in use. Change port in config or close conflicting app.",
                   static_cast<long>(port_));
        return;
    }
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
void WebSocketServer::retireListener() { retiredListener_ = std::move(listener_); }

void WebSocketServer::scheduleRetry(const ServerRecoveryState::RetryPlan& plan) {
    cancelScheduledRetry();
    scheduledRetryPlan_ = plan;
    const std::uint64_t generation = recoveryState_.listenerGeneration;
    retryTask_ = platform_.clock.schedule(plan.delay(), [this, plan, generation] {
        if (isRunning_ || !recoveryState_.isCurrentListener(generation)) return;
        retryTask_.reset();
        scheduledRetryPlan_.reset();
        if (plan.isSlow()) recoveryState_.resetAttempts();
        qCInfo(lcWebSocketServer, "Scheduled retry: attempting server restart on port %ld...",
               static_cast<long>(port_));
        start(port_);
    });
}

void WebSocketServer::cancelScheduledRetry() {
    retryTask_.reset();
    scheduledRetryPlan_.reset();
}

void WebSocketServer::startNetworkMonitoring() {
    pathMonitor_.reset();
    lastNetworkPathStatus_.reset();
    pathMonitor_ = platform_.pathMonitors([this](NetworkPathStatus status) { networkPathChanged(status); });
    if (pathMonitor_) qCDebug(lcWebSocketServer, "Started network path monitor");
}

void WebSocketServer::stopNetworkMonitoring() {
    pathMonitor_.reset();
    lastNetworkPathStatus_.reset();
}

void WebSocketServer::networkPathChanged(NetworkPathStatus status) {
    const auto previous = std::exchange(lastNetworkPathStatus_, status);
    recheckNetworkConfiguration();
    const bool slowRetryPending = scheduledRetryPlan_ && scheduledRetryPlan_->isSlow();
    if (isRunning_ || !slowRetryPending || !previous || *previous == NetworkPathStatus::satisfied ||
        status != NetworkPathStatus::satisfied)
        return;
    qCInfo(lcWebSocketServer, "Network recovered while server is down. Attempting restart.");
    cancelScheduledRetry();
    recoveryState_.resetAttempts();
    start(port_);
}

void WebSocketServer::recheckNetworkConfiguration() {
    auto warnings = platform_.diagnostics.checkForIssues();
    if (warnings == networkWarnings_) return;
    const auto count = warnings.size();
    setNetworkWarnings(std::move(warnings));
    if (count > 0) {
        qCCritical(lcWebSocketServer, "Network configuration issue detected: %ld warning(s)", static_cast<long>(count));
    } else {
        qCInfo(lcWebSocketServer, "Network configuration issue resolved");
    }
}

// ---- Connections

void WebSocketServer::handleNewConnection(qintptr descriptor) {
    const QHostAddress address = peerAddressOf(descriptor);
    const QString source = address.toString();
    switch (admission_.admit(connections_.size(), unauthenticatedConnectionsFrom(address))) {
        case ConnectionAdmission::Decision::tooManyConnections:
            peerLog_.critical(source, "[AUDIT] Connection rejected: max connections (%ld) reached",
                              static_cast<long>(ConnectionAdmission::maxConcurrentConnections));
            ::close(static_cast<int>(descriptor));
            return;
        case ConnectionAdmission::Decision::tooManyFromAddress:
            peerLog_.critical(source, "[AUDIT] Connection rejected: %ld connections from %s have not authenticated",
                              static_cast<long>(ConnectionAdmission::maxUnauthenticatedPerAddress),
                              qUtf8Printable(source));
            ::close(static_cast<int>(descriptor));
            return;
        case ConnectionAdmission::Decision::rateLimited:
            peerLog_.critical(source, "[AUDIT] Connection rejected: rate limit exceeded");
            ::close(static_cast<int>(descriptor));
            return;
        case ConnectionAdmission::Decision::admitted: break;
    }
    // The WebSocket server owns the socket from the hand-over on.
    auto* socket = new PausableSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        qCCritical(lcWebSocketServer, "Client connection failed: %s", qUtf8Printable(socket->errorString()));
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    auto* connection =
        new ClientConnection(socket, {platform_.clock, peerLog_, heapRelease_, settings_.handshakeTimeout}, this);
    const QUuid id = connection->id();
    connections_.emplace(id, connection);
    refreshConnectedClientCount();
    peerLog_.info(source, "Client transport accepted. Authenticated: %ld, total transports: %ld",
                  static_cast<long>(connectedClientCount_), static_cast<long>(connections_.size()));
    connection->start({
        .onMessage =
            [this, id](InboundClientMessage inbound) {
                if (ClientConnection* phone = this->connection(id)) handleInbound(phone, std::move(inbound));
            },
        .onDisconnect = [this, id] { handleDisconnect(id); },
        .onReady =
            [this, id] {
                if (ClientConnection* phone = this->connection(id)) connectionReady(*phone);
            },
    });
    connection->holdDeadline(
        platform_.clock.schedule(authenticationDeadline, [this, id] { closeUnauthenticated(id); }));
    webSocketServer_->handleConnection(socket);
}

void WebSocketServer::webSocketsConnected() {
    while (QWebSocket* webSocket = webSocketServer_->nextPendingConnection()) {
        const auto owner = std::ranges::find_if(
            connections_, [&](const auto& entry) { return entry.second->isUpgradeOf(*webSocket); });
        if (owner == connections_.end()) {
            // Its connection ended while the handshake was under way.
            webSocket->abort();
            webSocket->deleteLater();
            continue;
        }
        owner->second->upgrade(webSocket);
    }
}

void WebSocketServer::connectionReady(ClientConnection& connection) {
    if (connection.markProtocolHelloSentIfNeeded()) sendProtocolHello(connection);
    qCDebug(lcWebSocketServer, "Sending authChallenge to client");
    sendChallenge(connection);
}

QCoro::Task<> WebSocketServer::handleInbound(QPointer<ClientConnection> connection, InboundClientMessage inbound) {
    if (connection->markProtocolHelloSentIfNeeded()) sendProtocolHello(*connection);
    const std::string requestID = std::move(inbound.requestID);
    switch (connection->registerRequestID(requestID, maxInFlightRequests)) {
        case ClientConnection::RequestRegistrationResult::duplicate:
            connection->sendRPCError(requestID, -32021, "Duplicate request id", "duplicate_request_id");
            co_return;
        case ClientConnection::RequestRegistrationResult::tooManyInFlight:
            connection->sendRPCError(requestID, -32003, "Too many in-flight requests", "too_many_in_flight_requests");
            co_return;
        case ClientConnection::RequestRegistrationResult::registered: break;
    }
    auto handling = dispatcher_->handleMessage(std::move(inbound.message), connection, requestID);
    co_await std::move(handling);
    if (connection) connection->finishRequestID(requestID);
}

void WebSocketServer::handleDisconnect(const QUuid& id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    ClientConnection* connection = found->second;
    connections_.erase(found);
    const auto usage = connection->wireUsageStats();
    peerLog_.info(connection->source(), "Client wire usage rpc(in/out)=%ld/%ld",
                  static_cast<long>(usage.inboundRPCFrames), static_cast<long>(usage.outboundRPCFrames));
    connection->cancel();
    connection->deleteLater();
    heapRelease_.request();
    refreshConnectedClientCount();
    authLimits_.forget(id);
    peerLog_.info(connection->source(), "Client disconnected. Authenticated: %ld, total transports: %ld",
                  static_cast<long>(connectedClientCount_), static_cast<long>(connections_.size()));
}

// A connection that has not answered the challenge within its first minute holds a place
// that phones need.
void WebSocketServer::closeUnauthenticated(const QUuid& id) {
    ClientConnection* phone = connection(id);
    if (!phone || phone->authenticatedAt()) return;
    logSecurityEvent("Connection closed: not authenticated within 60 s", *phone);
    phone->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Authentication required"));
    handleDisconnect(id);
}

void WebSocketServer::cancelAllConnections() {
    for (auto& [id, connection] : connections_) {
        connection->cancel();
        connection->deleteLater();
    }
    if (!connections_.empty()) heapRelease_.request();
    connections_.clear();
    refreshConnectedClientCount();
}

ClientConnection* WebSocketServer::connection(const QUuid& id) const {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second;
}

std::size_t WebSocketServer::unauthenticatedConnectionsFrom(const QHostAddress& address) const {
    return static_cast<std::size_t>(std::ranges::count_if(connections_, [&](const auto& entry) {
        return !entry.second->isAuthenticated() && entry.second->peerAddress() == address;
    }));
}

void WebSocketServer::refreshConnectedClientCount() {
    const int count = static_cast<int>(
        std::ranges::count_if(connections_, [](const auto& entry) { return entry.second->isAuthenticated(); }));
    if (count == connectedClientCount_) return;
    connectedClientCount_ = count;
    Q_EMIT connectedClientCountChanged();
}

void WebSocketServer::sendProtocolHello(ClientConnection& connection) {
    ProtocolHelloFeatures features{
        .maxMessageBytes = static_cast<std::int64_t>(ClientConnection::maxFrameBytes),
        .maxInFlightRequests = static_cast<std::int64_t>(maxInFlightRequests),
        .maxInlineMediaBytes = MediaLimits::maxInlineMediaBytes,
        .maxMediaBytes = MediaLimits::maxMediaBytes,
        .supportedMediaTransports = {MediaLimits::supportedMediaTransports.begin(),
                                     MediaLimits::supportedMediaTransports.end()},
        .supportedMimeTypes = {MediaLimits::allowedMimeTypes.begin(), MediaLimits::allowedMimeTypes.end()},
        .deploymentProfile = deploymentProfile(),
        .authModes = {deploymentProfile() == "hosted_service" ? "service_token" : "pin_challenge"},
        .capabilityProfiles = advertisedCapabilityProfiles(),
    };
    std::ranges::sort(features.supportedMimeTypes);
    const ProtocolHelloEvent hello{"1.0", true, false, std::move(features)};
    JSONValue params = codec::encodeJSON(hello);
    connection.sendRPCNotification(ProtocolHelloEvent::method, std::move(params.asObject()));
}

void WebSocketServer::sendChallenge(ClientConnection& connection) {
    std::string nonce = newNonce();
    connection.setAuthNonce(nonce);
    connection.send({ServerMessage::AuthChallenge{std::move(nonce)}}, std::nullopt);
}

// A random UUID in its canonical upper-case text.
std::string WebSocketServer::newNonce() {
    std::array<std::byte, 16> bytes;
    platform_.random.fill(bytes);
    bytes[6] = (bytes[6] & std::byte{0x0F}) | std::byte{0x40};
    bytes[8] = (bytes[8] & std::byte{0x3F}) | std::byte{0x80};
    std::string text;
    text.reserve(36);
    char digits[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(bytes[i]));
        text += digits;
    }
    return text;
}

// ---- Authentication

void WebSocketServer::regeneratePairingCode() {
    setPairingCode(PairingCodeStore::newCode(platform_.random));
    // Test mode stores nothing.
    if (!isTestMode()) setPairingCodeStored(pairingCodeStore_.save(pairingCode_));
    qCInfo(lcWebSocketServer, "Generated new pairing code");
    for (auto& [id, connection] : connections_) {
        connection->setAuthenticated(false);
        sendChallenge(*connection);
    }
    refreshConnectedClientCount();
}

void WebSocketServer::handleAuthenticate(ClientConnection& connection, const std::string& response,
                                         const std::string& requestID) {
    const QUuid& id = connection.id();
    if (authLimits_.isGlobalAuthRateLimited()) {
        logSecurityEvent("Auth rejected: global rate limit", connection);
        connection.send(authResult(false, "Too many authentication attempts. Try again later."), requestID);
        return;
    }
    if (authLimits_.isClientLockedOut(id)) {
        logSecurityEvent("Auth attempt while locked out", connection);
        connection.send(authResult(false, "Too many failed attempts. Try again in 5 minutes."), requestID);
        return;
    }
    const auto nonce = connection.authNonce();
    if (!nonce) {
        logSecurityEvent("Auth attempt without challenge", connection);
        std::string fresh = newNonce();
        connection.setAuthNonce(fresh);
        connection.send(authResult(false, "Session expired. Please try again."), requestID);
        connection.send({ServerMessage::AuthChallenge{std::move(fresh)}}, std::nullopt);
        return;
    }
    authLimits_.recordGlobalAuthAttempt();
    logSecurityEvent("Auth attempt", connection);
    if (secureCompare(response, CryptoHelper::computeAuthResponse(*nonce, pairingCode_))) {
        connection.setAuthNonce(std::nullopt);
        connection.setAuthenticated(true);
        connection.setAuthenticatedAt(platform_.clock.monotonicNow());
        connection.stampActivity();
        refreshConnectedClientCount();
        authLimits_.recordAuthAttempt(id, true);
        connection.send(authResult(true), requestID);
        logSecurityEvent("Auth successful", connection);
        if (publicationCoordinator_) publicationCoordinator_->deliverAfterAuthentication(id);
        return;
    }
    std::string fresh = newNonce();
    connection.setAuthNonce(fresh);
    authLimits_.recordAuthAttempt(id, false);
    connection.send(authResult(false, "Authentication failed"), requestID);
    connection.send({ServerMessage::AuthChallenge{std::move(fresh)}}, std::nullopt);
    logSecurityEvent("Auth failed, new challenge issued", connection);
}

bool WebSocketServer::requireValidSession(ClientConnection& connection, std::string_view action,
                                          const std::string& requestID) {
    if (connection.isSessionValid()) return true;
    peerLog_.critical(connection.source(), "Invalid session for %s", std::string(action).c_str());
    connection.setAuthenticated(false);
    refreshConnectedClientCount();
    connection.sendRPCError(requestID, -32001, "Authentication required", "unauthorized");
    sendChallenge(connection);
    return false;
}

void WebSocketServer::rechallenge(ClientConnection& connection) {
    connection.setAuthenticated(false);
    refreshConnectedClientCount();
    sendChallenge(connection);
}

void WebSocketServer::logSecurityEvent(std::string_view event, const ClientConnection& connection) {
    peerLog_.write(QtInfoMsg, event, connection.source(),
                   QStringLiteral("[AUDIT] %1 - client: %2")
                       .arg(QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())),
                            connection.id().toString(QUuid::WithoutBraces).toUpper()));
}

bool WebSocketServer::isTestMode() const {
    return settings_.launchArguments.contains(QLatin1String(testModeArgument.data(), testModeArgument.size())) ||
           qEnvironmentVariableIsSet("CORVANE_TEST_MODE");
}

std::string WebSocketServer::deploymentProfile() const {
    return qEnvironmentVariable("CORVANE_DEPLOYMENT_PROFILE").toLower() == QLatin1String("hosted_service")
               ? "hosted_service"
               : "local_host";
}

std::vector<std::string> WebSocketServer::advertisedCapabilityProfiles() const {
    if (deploymentProfile() == "hosted_service") return {"ui_render_only", "full_host_features"};
    return {"full_host_features"};
}

// ---- Sessions

void WebSocketServer::startSessionCleanup() {
    sessionCleanupTask_ = platform_.clock.schedule(sessionCleanupInterval, [this] {
        cleanupExpiredSessions();
        cleanupExpiredMediaState();
        if (const auto removed = authLimits_.cleanupExpiredLockouts(); removed > 0)
            qCDebug(lcWebSocketServer, "Cleaned up %ld expired auth lockout entries", static_cast<long>(removed));
        startSessionCleanup();
    });
}

void WebSocketServer::cleanupExpiredMediaState() {
    for (const std::string& transferId : mediaTransfers_.cleanupExpiredMediaState()) {
        const MediaTransferExpiredEvent event{transferId, "expired"};
        for (auto& [id, connection] : connections_) {
            connection->sendRPCNotification("event.media_transfer_expired",
                                            std::move(codec::encodeJSON(event).asObject()));
        }
    }
}

void WebSocketServer::cleanupExpiredSessions() {
    std::vector<ClientConnection*> expired;
    for (auto& [id, connection] : connections_) {
        if (!connection->isAuthenticated() || connection->isSessionValid()) continue;
        qCInfo(lcWebSocketServer, "Session expired for client %s",
               qUtf8Printable(id.toString(QUuid::WithoutBraces).toUpper()));
        expired.push_back(connection);
    }
    if (expired.empty()) return;
    for (ClientConnection* connection : expired) {
        connection->setAuthenticated(false);
        sendChallenge(*connection);
        logSecurityEvent("Session expired, requiring re-auth", *connection);
    }
    refreshConnectedClientCount();
    qCInfo(lcWebSocketServer, "Expired %ld sessions", static_cast<long>(expired.size()));
}

// ---- The deck's transport

std::vector<ConfigRecipient> WebSocketServer::configRecipients() const {
    std::vector<ConfigRecipient> recipients;
    recipients.reserve(connections_.size());
    for (const auto& [id, connection] : connections_)
        recipients.push_back({id, connection->isAuthenticated(), connection->sectionKindsSent()});
    return recipients;
}

void WebSocketServer::deliver(const ServerMessage& message, const QUuid& id) {
    if (ClientConnection* phone = connection(id)) phone->send(message, std::nullopt);
}

void WebSocketServer::markSectionDataSent(const std::set<SectionType>& kinds, const QUuid& id) {
    if (ClientConnection* phone = connection(id)) phone->addSectionKindsSent(kinds);
}

void WebSocketServer::broadcastContextUpdate(const MacContext& context) {
    const ServerMessage update{ServerMessage::ContextUpdate{context}};
    for (auto& [id, connection] : connections_) {
        if (connection->isAuthenticated()) connection->send(update, std::nullopt);
    }
}

// ---- Publishing

void WebSocketServer::setError(std::optional<ServerError> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    Q_EMIT errorChanged();
}

void WebSocketServer::setRunning(bool running) {
    if (isRunning_ == running) return;
    isRunning_ = running;
    Q_EMIT runningChanged();
}

void WebSocketServer::setPort(std::uint16_t port) {
    if (port_ == port) return;
    port_ = port;
    Q_EMIT portChanged();
}

void WebSocketServer::setPairingCode(std::string code) {
    if (pairingCode_ == code) return;
    pairingCode_ = std::move(code);
    Q_EMIT pairingCodeChanged();
}

void WebSocketServer::setNetworkWarnings(std::vector<NetworkWarning> warnings) {
    if (networkWarnings_ == warnings) return;
    networkWarnings_ = std::move(warnings);
    Q_EMIT networkWarningsChanged();
}

void WebSocketServer::setPairingCodeStored(bool stored) {
    std::optional<std::string> error;
    if (!stored) error = "The pairing code could not be saved in the keyring; it stays in force until the host stops.";
    if (pairingCodeStorageError_ == error) return;
    pairingCodeStorageError_ = std::move(error);
    Q_EMIT pairingCodeStorageErrorChanged();
}

}  // namespace corvane
