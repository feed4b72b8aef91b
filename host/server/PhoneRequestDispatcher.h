#pragma once

#include "core/codec/JSONValue.h"
#include "core/editing/EditRejection.h"
#include "core/model/ConfigPage.h"
#include "core/model/ResultDetail.h"
#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/ClientMessage.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QPointer>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class ClientConnection;
class WebSocketServer;

// Where each phone request meets the host: the session gate, the activity stamp, the work and
// the answer, for all 23 phone methods. Requests whose collaborators the application has not
// handed over yet get the answers the phone link gives without them: "service_unavailable"
// results, the "editing_unavailable" refusal and empty discovery answers.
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
    QCoro::Task<> handleExecute(ClientMessage::Execute press, QPointer<ClientConnection> connection,
                                std::string requestID);
    // The warning of a failed archive of a dictation press; nothing when the press was none or
    // its text was archived.
    std::optional<ResultDetail> archiveDictation(
        const std::string& buttonId, const std::optional<std::map<std::string, std::string>>& replacements) const;
    // Every write of the deck a phone asks for (edits, button and group updates, grocery
    // buttons) waits first while another program is in the middle of saving it
    // (EditRequestHandling::untilDeckSaved). Touches nothing of the dispatcher once resumed.
    QCoro::Task<> untilDeckSaved();
    QCoro::Task<> handleUpdateButton(ClientMessage::UpdateButton update, QPointer<ClientConnection> connection,
                                     std::string requestID);
    QCoro::Task<> handleUpdateGroup(ClientMessage::UpdateGroup update, QPointer<ClientConnection> connection,
                                    std::string requestID);
    void handleSaveTranscription(ClientConnection& connection, const ClientMessage::SaveTranscription& save,
                                 const std::string& requestID);
    void handleDeleteTranscription(ClientConnection& connection, const ClientMessage::DeleteTranscription& remove,
                                   const std::string& requestID);
    // Why transcripts of the button are refused: the deck has no button with the id.
    std::optional<std::string> refusedTranscription(const std::string& buttonId) const;
    // The button's history read again, to every authenticated phone.
    void publishTranscriptions(const std::string& buttonId);
    QCoro::Task<> handleRequestGroupContent(ClientMessage::RequestGroupContent request,
                                            QPointer<ClientConnection> connection, std::string requestID);
    QCoro::Task<> handleRequestChildren(ClientMessage::RequestChildren request, QPointer<ClientConnection> connection,
                                        std::string requestID);
    QCoro::Task<> handleExecuteAction(ClientMessage::ExecuteAction request, QPointer<ClientConnection> connection,
                                      std::string requestID);
    // Answers the edit batch: the result, or the refusal as error -32030.
    // Waits first while another program is saving the deck (EditRequestHandling::untilDeckSaved).
    QCoro::Task<> applyEditsAndAnswer(QPointer<ClientConnection> connection, ApplyEditsParams params,
                                      std::string requestID);
    QCoro::Task<> handleEditPickerData(QPointer<ClientConnection> connection, std::string requestID);
    // One response frame: the outcome's value as the result, or the refusal as error -32030.
    template <class Value>
    void sendEditResponse(ClientConnection& connection, const std::expected<Value, EditRejection>& outcome,
                          const std::string& requestID);
    // Error -32603 when the value is not an object.
    void sendEditValue(ClientConnection& connection, JSONValue value, const std::string& requestID);
    void handleMedia(ClientConnection& connection, const ClientMessage& message, const std::string& requestID);
    QCoro::Task<> handleScanBarcode(ClientMessage::ScanBarcode scan, QPointer<ClientConnection> connection,
                                    std::string requestID);
    // The session gate has refused or handled the request when this returns false.
    bool passGate(ClientConnection& connection, ClientMessage::MessageType type, const std::string& requestID);
    void handleGated(const ClientMessage& message, ClientConnection& connection, const std::string& requestID);

    WebSocketServer& server_;
};

}  // namespace corvane
