#pragma once

#include "host/server/ClientConnection.h"
#include "host/server/ConnectionAdmission.h"
#include "host/server/RefusedConnections.h"
#include "host/server/WebPageOrigin.h"

#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>

class QHostAddress;
class QWebSocketServer;

namespace corvane {

// The table of open phone connections. A connection is admitted before anything is read from
// it (ConnectionAdmission), or refused and closed shortly after (RefusedConnections); when all
// places are taken, a newcomer may take the place of the oldest unauthenticated connection of
// the source that holds the most. An admitted connection goes through its WebSocket handshake
// (refused with 403 when a web page asks for it), must authenticate within 60 s of connecting
// or is closed, and leaves the table when it ends. Counts the authenticated ones. Main thread
// only.
class PhoneConnections final : public QObject {
    Q_OBJECT
public:
    // What the phone link does with its connections.
    struct Events {
        // The handshake completed.
        std::function<void(ClientConnection& connection)> ready;
        std::function<void(ClientConnection& connection, InboundClientMessage message)> message;
        // The connection ended and left the table.
        std::function<void(const QUuid& id)> ended;
    };

    static constexpr std::chrono::seconds authenticationDeadline{60};

    PhoneConnections(ClientConnection::Services services, Events events, QObject* parent = nullptr);
    ~PhoneConnections() override;

    // Takes the accepted socket: admits it as a connection, or closes it.
    void accept(qintptr descriptor);
    // Ends every connection without reporting its end.
    void cancelAll();
    // Forgets the connections admitted in the last minute.
    void clearAdmissions() { admission_.clear(); }

    ClientConnection* find(const QUuid& id) const;
    const std::map<QUuid, ClientConnection*>& all() const { return connections_; }
    int authenticatedCount() const { return authenticatedCount_; }
    // Counts the authenticated connections again, after one's authentication changed.
    void refreshAuthenticatedCount();

Q_SIGNALS:
    void authenticatedCountChanged();

private:
    void webSocketsConnected();
    void handleDisconnect(const QUuid& id);
    void closeUnauthenticated(const QUuid& id);
    ConnectionAdmission::Occupancy occupancyFor(const QString& source) const;
    // Closes the oldest unauthenticated connection of the source that holds the most.
    void makeRoom();
    void webPageRefused(const QUuid& id, const QByteArray& origin);

    ClientConnection::Services services_;
    Events events_;
    ConnectionAdmission admission_;
    RefusedConnections refused_;
    RefusalBursts webPageRefusals_;
    std::uint64_t admissions_ = 0;
    std::unique_ptr<QWebSocketServer> webSocketServer_;
    std::map<QUuid, ClientConnection*> connections_;
    int authenticatedCount_ = 0;
};

}  // namespace corvane
