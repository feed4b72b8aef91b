// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/codec/Coding.h"
#include "core/protocol/MediaTransferExpiredEvent.h"
#include "core/protocol/ProtocolHelloEvent.h"
#include "core/protocol/ServerMessage.h"

#include "host/server/WebSocketServer.h"

#include "host/config/ConfigPublicationCoordinator.h"
#include "host/server/ClientConnection.h"
#include "host/server/MediaLimits.h"
#include "host/server/PhoneRequestDispatcher.h"
#include "host/server/ServerLogging.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr std::string_view testModeArgument = "--test-mode";

}  // namespace

// Members are built in the order the header declares them, and that order matters: isTestMode()
// reads settings_ while pairingCode_ is being built, and the later parts take references to
// peerLog_, pairingCode_ and connections_. The callbacks given to connections_ reach
// authentication_ and dispatcher_, which are built after it, so they must not run during
// construction. The two factories are moved out of platform_ into listener_, so platform_ must not
// be used for them afterwards.
WebSocketServer::WebSocketServer(const HostConfigReading& configState, Platform platform, Settings settings,
                                 QObject* parent)
    : QObject(parent),
      configState_(configState),
      platform_(std::move(platform)),
      settings_(std::move(settings)),
      peerLog_(platform_.clock),
      mediaTransfers_(platform_.clock),
      pairingCode_({platform_.keychain, platform_.userDefaults, platform_.random},
                   isTestMode() ? std::optional(settings_.testModePairingCode) : std::nullopt),
      connections_(
          {platform_.clock, peerLog_, heapRelease_, settings_.handshakeTimeout},
          {
              .ready = [this](ClientConnection& connection) { connectionReady(connection); },
              .message = [this](ClientConnection& connection,
                                InboundClientMessage inbound) { handleInbound(&connection, std::move(inbound)); },
              .ended = [this](const QUuid& id) { authentication_.forget(id); },
          }),
      authentication_({platform_.clock, platform_.random, peerLog_, pairingCode_, connections_},
                      [this](const QUuid& id) {
                          // Looked up at each authentication, because the application hands its
                          // services over after construction; with no coordinator, nothing is
                          // delivered.
                          if (auto* coordinator = requestServices_.publicationCoordinator)
                              coordinator->deliverAfterAuthentication(id);
                      }),
      listener_(
          {platform_.clock, platform_.diagnostics, std::move(platform_.listeners), std::move(platform_.pathMonitors)},
          {
              .ready = [this] { startSessionCleanup(); },
              .failed =
                  [this] {
                      // Unlike `stopped`, this leaves the cleanup task in place; the next `ready`
                      // replaces it.
                      connections_.cancelAll();
                      authentication_.clearLimits();
                      connections_.clearAdmissions();
                  },
              .stopped =
                  [this] {
                      sessionCleanupTask_.reset();
                      connections_.cancelAll();
                  },
              .newConnection = [this](qintptr descriptor) { connections_.accept(descriptor); },
          }),
      dispatcher_(std::make_unique<PhoneRequestDispatcher>(*this)) {
    // Connected once all parts exist, so nothing they emit while being built is forwarded; the
    // getters give the initial state.
    forwardSignals();
}

// Defined here because the header only declares PhoneRequestDispatcher, and unique_ptr needs the
// complete type to delete it. Members go in reverse order, so the cleanup task and the dispatcher
// are gone before the parts they use.
WebSocketServer::~WebSocketServer() = default;

void WebSocketServer::forwardSignals() {
    connect(&listener_, &RecoveringListener::errorChanged, this, &WebSocketServer::errorChanged);
    connect(&listener_, &RecoveringListener::portChanged, this, &WebSocketServer::portChanged);
    connect(&listener_, &RecoveringListener::runningChanged, this, &WebSocketServer::runningChanged);
    connect(&listener_, &RecoveringListener::networkWarningsChanged, this, &WebSocketServer::networkWarningsChanged);
    connect(&pairingCode_, &PairingCode::codeChanged, this, &WebSocketServer::pairingCodeChanged);
    connect(&pairingCode_, &PairingCode::storageErrorChanged, this, &WebSocketServer::pairingCodeStorageErrorChanged);
    // The published count follows authenticated phones: a connection that is open but has not
    // answered its challenge is not in it.
    connect(&connections_, &PhoneConnections::authenticatedCountChanged, this,
            &WebSocketServer::connectedClientCountChanged);
}

// ---- Listener

void WebSocketServer::start(std::uint16_t port) { listener_.start(port); }

void WebSocketServer::stop() { listener_.stop(); }

void WebSocketServer::restartFromHealthCheck() { listener_.restart(); }

// ---- Connections

void WebSocketServer::connectionReady(ClientConnection& connection) {
    // The hello goes out ahead of the challenge. handleInbound() makes the same check, so
    // whichever of the two runs first for a connection sends it.
    if (connection.markProtocolHelloSentIfNeeded()) sendProtocolHello(connection);
    qCDebug(lcWebSocketServer, "Sending authChallenge to client");
    authentication_.challenge(connection);
}

// The coroutine may be suspended while its connection is deleted, hence the QPointer, which then
// turns null. It is used unchecked up to the first co_await, so the caller must pass a live
// connection.
QCoro::Task<> WebSocketServer::handleInbound(QPointer<ClientConnection> connection, InboundClientMessage inbound) {
    if (connection->markProtocolHelloSentIfNeeded()) sendProtocolHello(*connection);
    // Kept in the coroutine's own frame, since the id is still needed after the message has been
    // moved to the dispatcher.
    const std::string requestID = std::move(inbound.requestID);
    // A refused request returns without finishRequestID(): a duplicate's id may belong to a
    // request still in flight, and finishing it here would end that one's registration early. With
    // 32 requests in flight, another new id gets -32003.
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
    // Reached when the handler has completed, so the request takes up one of the in-flight places
    // for as long as it is being handled. If the connection has gone meanwhile, there is nothing
    // left to update.
    if (connection) connection->finishRequestID(requestID);
}

// Tells the phone the limits it has to keep to. The request limit is the same constant that
// handleInbound() passes to registerRequestID(), so a change to it reaches both.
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
    // Sorted so that the order sent does not depend on how MediaLimits keeps the types.
    std::ranges::sort(features.supportedMimeTypes);
    const ProtocolHelloEvent hello{"1.0", true, false, std::move(features)};
    JSONValue params = codec::encodeJSON(hello);
    connection.sendRPCNotification(ProtocolHelloEvent::method, std::move(params.asObject()));
}

// ---- Pairing

void WebSocketServer::regeneratePairingCode() {
    // The new code has to be in place first: the other way round, the connections would be
    // challenged while the old code still held.
    pairingCode_.regenerate();
    authentication_.rechallengeAll();
}

bool WebSocketServer::isTestMode() const {
    // The environment is read at each call, but the constructor passes the test code to
    // pairingCode_ just once, so setting the variable later changes this answer and not the
    // pairing code.
    return settings_.launchArguments.contains(QLatin1String(testModeArgument.data(), testModeArgument.size())) ||
           qEnvironmentVariableIsSet("CORVANE_TEST_MODE");
}

std::string WebSocketServer::deploymentProfile() const {
    // An unset variable reads as an empty string and so gives "local_host", as does a misspelt
    // value.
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
    // Each pass schedules the next one, so the 300 seconds run from the end of a pass. A repeated
    // `ready` replaces the pending task instead of adding a second.
    sessionCleanupTask_ = platform_.clock.schedule(sessionCleanupInterval, [this] {
        authentication_.expireSessions();
        cleanupExpiredMediaState();
        if (const auto removed = authentication_.cleanupExpiredLockouts(); removed > 0)
            qCDebug(lcWebSocketServer, "Cleaned up %ld expired auth lockout entries", static_cast<long>(removed));
        // Keep this last: it replaces the handle of the very call that is running.
        startSessionCleanup();
    });
}

void WebSocketServer::cleanupExpiredMediaState() {
    for (const std::string& transferId : mediaTransfers_.cleanupExpiredMediaState()) {
        const MediaTransferExpiredEvent event{transferId, "expired"};
        for (const auto& [id, connection] : connections_.all()) {
            // Encoded again for each connection because the object is moved into the call. Two
            // expired transfers and three connections make six notifications.
            connection->sendRPCNotification("event.media_transfer_expired",
                                            std::move(codec::encodeJSON(event).asObject()));
        }
    }
}

// ---- The deck's transport

std::vector<ConfigRecipient> WebSocketServer::configRecipients() const {
    std::vector<ConfigRecipient> recipients;
    recipients.reserve(connections_.all().size());
    // Connections that have not authenticated are listed too, so the caller has to look at the
    // flag.
    for (const auto& [id, connection] : connections_.all())
        recipients.push_back({id, connection->isAuthenticated(), connection->sectionKindsSent()});
    return recipients;
}

void WebSocketServer::deliver(const ServerMessage& message, const QUuid& id) {
    // The connection may have ended since the caller got its id; the message is then dropped
    // silently. It answers no request, hence no request id.
    if (ClientConnection* phone = connections_.find(id)) phone->send(message, std::nullopt);
}

void WebSocketServer::markSectionDataSent(const std::set<SectionType>& kinds, const QUuid& id) {
    // Adds to the record that configRecipients() reports through sectionKindsSent(); an id no
    // longer found is ignored.
    if (ClientConnection* phone = connections_.find(id)) phone->addSectionKindsSent(kinds);
}

void WebSocketServer::broadcastContextUpdate(const MacContext& context) {
    // Built once and sent to every authenticated phone, as the content does not depend on the
    // receiver.
    const ServerMessage update{ServerMessage::ContextUpdate{context}};
    for (const auto& [id, connection] : connections_.all()) {
        if (connection->isAuthenticated()) connection->send(update, std::nullopt);
    }
}

}  // namespace corvane
