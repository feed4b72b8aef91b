/*
 * Takes accepted sockets through admission, the WebSocket handshake and the authentication
 * deadline, and keeps the open ones in a table keyed by id. accept() builds the connection and
 * hands its socket to the WebSocket server; webSocketsConnected() later pairs the finished
 * handshake with that connection. Disconnects, missed deadlines and evictions meet in
 * handleDisconnect(), which takes the entry out, schedules the deletion and reports the end. The
 * callbacks set up in accept() carry the id and look the connection up again, so a late one finds
 * nothing.
 */
#include "host/server/PhoneConnections.h"

#include "host/server/HeapRelease.h"
#include "host/server/PausableSocket.h"
#include "host/server/PeerAddress.h"
#include "host/server/PeerLog.h"
#include "host/server/ServerLogging.h"

#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace corvane {

PhoneConnections::PhoneConnections(ClientConnection::Services services, Events events, QObject* parent)
    : QObject(parent),
      services_(services),
      events_(std::move(events)),
      admission_(services_.clock),
      webPageRefusals_(services_.clock),
      webSocketServer_(
          std::make_unique<QWebSocketServer>(QStringLiteral("Corvane Host"), QWebSocketServer::NonSecureMode)) {
    webSocketServer_->setHandshakeTimeout(services_.handshakeTimeout);
    connect(webSocketServer_.get(), &QWebSocketServer::newConnection, this, &PhoneConnections::webSocketsConnected);
}

PhoneConnections::~PhoneConnections() {
    // Connections that ended and wait for their deletion go too, before what they use.
    for (ClientConnection* connection : findChildren<ClientConnection*>(Qt::FindDirectChildrenOnly)) {
        connection->cancel();
        delete connection;
    }
    // The table holds plain pointers and owns nothing; the connections are this object's children,
    // and the entries point at deleted objects until this line.
    connections_.clear();
}

void PhoneConnections::accept(qintptr descriptor) {
    // The address is read from the raw descriptor, so a refusal below needs no socket object and
    // passes the descriptor straight to refused_.
    const QHostAddress address = peerAddressOf(descriptor);
    const QString source = address.toString();
    const QString admissionKey = admissionSource(address);
    PeerLog& log = services_.log;
    switch (admission_.admit(admissionKey, occupancyFor(admissionKey))) {
        case ConnectionAdmission::Decision::tooManyConnections:
            log.critical(source, "[AUDIT] Connection rejected: max connections (%ld) reached",
                         static_cast<long>(ConnectionAdmission::maxConcurrentConnections));
            refused_.refuse(descriptor);
            return;
        case ConnectionAdmission::Decision::tooManyFromAddress:
            log.critical(source, "[AUDIT] Connection rejected: %ld connections from %s have not authenticated",
                         static_cast<long>(ConnectionAdmission::maxUnauthenticatedPerAddress),
                         qUtf8Printable(admissionKey));
            refused_.refuse(descriptor);
            return;
        case ConnectionAdmission::Decision::rateLimited:
            log.critical(source, "[AUDIT] Connection rejected: rate limit exceeded");
            refused_.refuse(descriptor);
            return;
        // Room is made before the newcomer enters the table, so the newcomer itself cannot be
        // picked as the one to go.
        case ConnectionAdmission::Decision::admittedInPlaceOfAnother: makeRoom(); break;
        case ConnectionAdmission::Decision::admitted: break;
    }
    // The WebSocket server owns the socket from the hand-over on.
    auto* socket = new PausableSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        qCCritical(lcWebSocketServer, "Client connection failed: %s", qUtf8Printable(socket->errorString()));
        // No connection exists yet that would own either, so both the socket object and the
        // descriptor are given up here.
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    auto* connection = new ClientConnection(socket, services_, this);
    // Admissions are numbered upwards from 1; makeRoom() takes the lowest number as the oldest.
    connection->setAdmissionOrder(++admissions_);
    const QUuid id = connection->id();
    connections_.emplace(id, connection);
    refreshAuthenticatedCount();
    log.info(source, "Client transport accepted. Authenticated: %ld, total transports: %ld",
             static_cast<long>(authenticatedCount_), static_cast<long>(connections_.size()));
    connection->start({
        .onMessage =
            [this, id](InboundClientMessage inbound) {
                if (ClientConnection* phone = find(id)) events_.message(*phone, std::move(inbound));
            },
        .onDisconnect = [this, id] { handleDisconnect(id); },
        .onReady =
            [this, id] {
                if (ClientConnection* phone = find(id)) events_.ready(*phone);
            },
        .onWebPageRefused = [this, id](const QByteArray& origin) { webPageRefused(id, origin); },
    });
    connection->holdDeadline(
        services_.clock.schedule(authenticationDeadline, [this, id] { closeUnauthenticated(id); }));
    // This comes last so that the callbacks and the deadline are in place before the handshake can
    // produce anything. The deadline therefore covers the time the handshake takes as well.
    webSocketServer_->handleConnection(socket);
}

void PhoneConnections::webSocketsConnected() {
    while (QWebSocket* webSocket = webSocketServer_->nextPendingConnection()) {
        // The server hands out a new QWebSocket that carries no connection id, so the connections
        // are asked in turn whether the socket grew from theirs.
        const auto owner = std::ranges::find_if(
            connections_, [&](const auto& entry) { return entry.second->isUpgradeOf(*webSocket); });
        if (owner == connections_.end()) {
            // Its connection ended while the handshake was under way.
            webSocket->abort();
            // The WebSocket server is the parent of the sockets it hands out; left alone, this one
            // would stay until the server goes.
            webSocket->deleteLater();
            continue;
        }
        owner->second->upgrade(webSocket);
    }
}

void PhoneConnections::handleDisconnect(const QUuid& id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    ClientConnection* connection = found->second;
    // The entry goes before anyone is told: a second call for the same id returns above, and
    // events_.ended runs with find(id) already giving null.
    connections_.erase(found);
    const auto usage = connection->wireUsageStats();
    services_.log.info(connection->source(), "Client wire usage rpc(in/out)=%ld/%ld",
                       static_cast<long>(usage.inboundRPCFrames), static_cast<long>(usage.outboundRPCFrames));
    connection->cancel();
    // Deletion waits for the event loop, as this can run inside one of the connection's own
    // callbacks. It also keeps the connection readable for the last log line below.
    connection->deleteLater();
    services_.heap.request();
    refreshAuthenticatedCount();
    events_.ended(id);
    services_.log.info(connection->source(), "Client disconnected. Authenticated: %ld, total transports: %ld",
                       static_cast<long>(authenticatedCount_), static_cast<long>(connections_.size()));
}

// A connection that has not answered the challenge within its first minute holds a place
// that phones need.
void PhoneConnections::closeUnauthenticated(const QUuid& id) {
    ClientConnection* phone = find(id);
    // By the deadline the connection may have ended or authenticated; in both cases there is
    // nothing to close.
    if (!phone || phone->authenticatedAt()) return;
    phone->logSecurityEvent("Connection closed: not authenticated within 60 s");
    phone->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Authentication required"));
    // Takes the entry out now instead of waiting for the peer to finish closing. If close() has
    // already led here through onDisconnect, this call finds no entry and returns.
    handleDisconnect(id);
}

void PhoneConnections::cancelAll() {
    for (auto& [id, connection] : connections_) {
        connection->cancel();
        connection->deleteLater();
    }
    // Tested before the clear, while the table still tells whether any connection was dropped.
    if (!connections_.empty()) services_.heap.request();
    connections_.clear();
    refreshAuthenticatedCount();
}

ClientConnection* PhoneConnections::find(const QUuid& id) const {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second;
}

ConnectionAdmission::Occupancy PhoneConnections::occupancyFor(const QString& source) const {
    ConnectionAdmission::Occupancy occupancy{.open = connections_.size()};
    std::map<QString, std::size_t> unauthenticated;
    for (const auto& [id, connection] : connections_) {
        if (connection->isAuthenticated()) {
            ++occupancy.authenticated;
            continue;
        }
        // With three unauthenticated connections from one source and one from another, the largest
        // count ends at 3, while the asking source gets its own count after the loop.
        // Authenticated connections count against no source.
        const std::size_t held = ++unauthenticated[admissionSource(connection->peerAddress())];
        occupancy.mostUnauthenticatedFromOneSource = std::max(occupancy.mostUnauthenticatedFromOneSource, held);
    }
    if (const auto own = unauthenticated.find(source); own != unauthenticated.end())
        occupancy.unauthenticatedFromSource = own->second;
    return occupancy;
}

void PhoneConnections::makeRoom() {
    std::map<QString, std::vector<ClientConnection*>> unauthenticated;
    for (const auto& [id, connection] : connections_) {
        if (!connection->isAuthenticated())
            unauthenticated[admissionSource(connection->peerAddress())].push_back(connection);
    }
    // With admission orders 4 and 9 from one source and 7 from another, the first source holds the
    // most and its 4 goes. Among sources that hold equally many, the first in the map's order is
    // taken.
    const auto most =
        std::ranges::max_element(unauthenticated, {}, [](const auto& entry) { return entry.second.size(); });
    if (most == unauthenticated.end()) return;
    ClientConnection* oldest = *std::ranges::min_element(most->second, {}, &ClientConnection::admissionOrder);
    // Copied while the connection is still there, for the table lookup after close().
    const QUuid id = oldest->id();
    oldest->logSecurityEvent("Connection closed: its place went to a connection from another address");
    // "Try again later".
    oldest->close(1013, QStringLiteral("Place needed by another address"));
    handleDisconnect(id);
}

void PhoneConnections::webPageRefused(const QUuid& id, const QByteArray& origin) {
    ClientConnection* connection = find(id);
    if (!connection) return;
    // An empty result leaves this refusal out of the log. Zero gives the plain line, and a larger
    // number adds how many refusals went unlogged since the last one.
    const auto unlogged = webPageRefusals_.refused(connection->source());
    if (!unlogged) return;
    if (*unlogged == 0) {
        services_.log.critical(connection->source(),
                               "[AUDIT] Connection refused before its handshake: a web page (Origin: %s) from %s",
                               origin.constData(), qUtf8Printable(connection->source()));
    } else {
        services_.log.critical(
            connection->source(),
            "[AUDIT] Connection refused before its handshake: a web page (Origin: %s) from %s; %ld more refused "
            "since the last such line",
            origin.constData(), qUtf8Printable(connection->source()), *unlogged);
    }
}

void PhoneConnections::refreshAuthenticatedCount() {
    const int count = static_cast<int>(
        std::ranges::count_if(connections_, [](const auto& entry) { return entry.second->isAuthenticated(); }));
    // The signal marks a change of the number, not of who is in it: one phone lost and another
    // gained between two calls leaves it silent.
    if (count == authenticatedCount_) return;
    authenticatedCount_ = count;
    Q_EMIT authenticatedCountChanged();
}

}  // namespace corvane
