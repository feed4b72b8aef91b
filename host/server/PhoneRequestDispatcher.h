#pragma once

#include "core/model/ConfigPage.h"
#include "core/protocol/ClientMessage.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QPointer>

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class ClientConnection;
class WebSocketServer;

// Where each phone request meets the host: the session gate, the activity stamp, the work and
// the answer, for all 23 phone methods. Requests whose services this host does not run yet
// get the answers the phone link gives without them: "service_unavailable" results, the
// "editing_unavailable" refusal, empty discovery answers, and media answers as for a host
// that holds no transfers and accepts none.
class PhoneRequestDispatcher {
public:
    explicit PhoneRequestDispatcher(WebSocketServer& server) : server_(server) {}

    // Handles one registered request; every answer leaves through the connection.
    QCoro::Task<> handleMessage(ClientMessage message, QPointer<ClientConnection> connection, std::string requestID);

    // The effective deck's first page with the id; nothing without a deck.
    std::optional<ConfigPage> deckPage(std::string_view pageId) const;
    // The id names a deck button (hidden ones and group members included), a live item, or a
    // navigation item or menu entry that acts as a button.
    bool isValidButtonId(std::string_view buttonId) const;

private:
    void handlePing(ClientConnection& connection, const std::string& requestID);
    void handleGetConfig(ClientConnection& connection, const std::string& requestID);
    void handleRequestPage(ClientConnection& connection, const std::string& pageId, const std::string& requestID);
    void handleResyncState(ClientConnection& connection, const std::string& requestID);
    void handleCancelRequest(ClientConnection& connection, const std::string& cancelled, const std::string& requestID);
    QCoro::Task<> handleLoadTestConfig(std::string path, QPointer<ClientConnection> connection, std::string requestID);
    void handleExecute(ClientConnection& connection, const std::string& buttonId, const std::string& requestID);
    QCoro::Task<> handleScanBarcode(ClientMessage::ScanBarcode scan, QPointer<ClientConnection> connection,
                                    std::string requestID);
    // The session gate has refused or handled the request when this returns false.
    bool passGate(ClientConnection& connection, ClientMessage::MessageType type, const std::string& requestID);
    void handleGated(const ClientMessage& message, ClientConnection& connection, const std::string& requestID);

    WebSocketServer& server_;
};

}  // namespace corvane
