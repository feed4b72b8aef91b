// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/CancelRequestResult.h"
#include "core/protocol/EditRejectionError.h"
#include "core/protocol/MediaCancelTransferResult.h"
#include "core/protocol/MediaPutCompleteResult.h"
#include "core/protocol/MediaReadyEvent.h"
#include "core/protocol/RPCResponse.h"
#include "core/protocol/ResyncStateResult.h"
#include "core/protocol/ServerMessage.h"

#include "host/server/PhoneRequestDispatcher.h"

#include "host/server/EncodedObject.h"

#include "core/model/GraphemeText.h"
#include "host/config/BarcodeButtons.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/HostConfigReading.h"
#include "host/config/ShownButtons.h"
#include "host/config/TranscriptionKeeping.h"
#include "host/external/ProductCacheService.h"
#include "host/external/ProductLookupService.h"
#include "host/server/ClientConnection.h"
#include "host/server/HomeRelativePaths.h"
#include "host/server/PeerLog.h"
#include "host/server/ServerLogging.h"
#include "host/server/TestConfigPath.h"
#include "host/server/WebSocketServer.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <algorithm>
#include <type_traits>

namespace corvane {

namespace {

using Type = ClientMessage::MessageType;

// The replacement that carries a dictation button's dictated text.
constexpr std::string_view dictationReplacementKey = "__dictation__";
// Shared by the button and the group update, each of which can send it twice over: before the wait
// for the deck, when the mutation service is unset, and after it, when the writing callback is.
constexpr std::string_view updateServiceUnavailable = "Update service not available";
// Children asked of a provider at once, whatever the phone wants.
constexpr std::int64_t childrenPageSize = 20;

// The pseudo button id of every answer to "client.load_test_config".
constexpr std::string_view testConfigButtonId = "__testConfig";

// Requests that pass the session gate before anything else.
bool needsSession(Type type) {
    // Authentication is what creates a session, so it cannot require one. A ping is answered first
    // and then checks the session itself, and a test config request first checks the test mode and
    // then calls the gate from its handler.
    return type != Type::authenticate && type != Type::ping && type != Type::loadTestConfig;
}

// The name the session gate logs for a method.
std::string_view sessionActionName(Type type) {
    // The switch has no default, so a compiler that warns about unhandled enumerators points out a
    // newly added type. The return after it covers a value outside the enumeration.
    switch (type) {
        case Type::getConfig: return "config request";
        case Type::execute: return "execute";
        case Type::authenticate: return "authenticate";
        case Type::ping: return "ping";
        case Type::updateButton: return "updateButton";
        case Type::updateGroup: return "updateGroup";
        case Type::scanBarcode: return "scanBarcode";
        case Type::saveTranscription: return "saveTranscription";
        case Type::deleteTranscription: return "deleteTranscription";
        case Type::requestPage: return "requestPage";
        case Type::requestGroupContent: return "requestGroupContent";
        case Type::requestChildren: return "requestChildren";
        case Type::executeAction: return "executeAction";
        case Type::loadTestConfig: return "loadTestConfig";
        case Type::cancelRequest: return "cancelRequest";
        case Type::resyncState: return "resyncState";
        case Type::mediaPutInit: return "mediaPutInit";
        case Type::mediaPutChunk: return "mediaPutChunk";
        case Type::mediaPutComplete: return "mediaPutComplete";
        case Type::mediaGet: return "mediaGet";
        case Type::mediaCancelTransfer: return "mediaCancelTransfer";
        case Type::applyEdits: return "applyEdits";
        case Type::editPickerData: return "editPickerData";
    }
    return "request";
}

// The last field, left empty here, carries warnings; handleExecute() builds its successful answer
// itself because it may have one to report.
ServerMessage result(std::string buttonId, bool success, std::optional<ResultDetail> error = std::nullopt) {
    return {ServerMessage::Result{std::move(buttonId), success, std::move(error), std::nullopt}};
}

ServerMessage unavailable(std::string buttonId, std::string_view sentence) {
    return result(std::move(buttonId), false, ResultDetail{"service_unavailable", std::string(sentence)});
}

// Bounds a text that came from the phone before it is repeated in a log line or an error. The copy
// gives callers a terminated string whose c_str() they can pass to the printf-style log.
std::string cut(std::string_view text, std::size_t characters) {
    return std::string(GraphemeText::prefix(text, characters));
}

// The two overloads share a name so that handleDeleteTranscription() can visit a failure that
// holds either error type with one generic lambda.
std::string describe(const ConfigError& error) { return error.errorDescription(); }

std::string describe(const FileError& error) { return error.describe(); }

// A failure as a phone reads it: files named from the home folder.
std::string forPhone(std::string text) { return withHomeRelativePaths(std::move(text), QDir::homePath()); }

// The message alone is rewritten; the code stays as it was, so a phone can still tell failures
// apart by it.
ResultDetail forPhone(ResultDetail detail) {
    detail.message = forPhone(std::move(detail.message));
    return detail;
}

template <class Items>
bool holdsId(const Items& items, std::string_view id) {
    return std::ranges::any_of(items, [&](const auto& item) { return item.id == id; });
}

// An absent list holds no id. With both overloads, isValidButtonId() can treat the deck's optional
// and plain lists alike.
template <class Items>
bool holdsId(const std::optional<Items>& items, std::string_view id) {
    return items && holdsId(*items, id);
}

}  // namespace

// Takes a decoded request through the session gate and on to its handler. The message is held by
// value, so the payload outlives the waits. Handlers that finish at once get a plain reference to
// the connection; those that may wait get the QPointer and must test it after a wait. A
// QCoro::Task runs at once up to its first suspension, which is why those handlers use the
// connection untested until then.
QCoro::Task<> PhoneRequestDispatcher::handleMessage(ClientMessage message, QPointer<ClientConnection> connection,
                                                    std::string requestID) {
    if (!connection) co_return;
    ClientConnection& phone = *connection;
    const Type type = message.type();
    // The gate has already sent the error and a new challenge when it returns false, so a further
    // answer here would be a second one for the same request.
    if (needsSession(type) && !server_.authentication().requireValidSession(phone, sessionActionName(type), requestID))
        co_return;

    // A reference into the message held by this coroutine. The std::get calls below rely on type()
    // agreeing with the alternative the payload holds; a mismatch would throw
    // std::bad_variant_access.
    auto& payload = message.payload;
    switch (type) {
        case Type::authenticate:
            server_.authentication().handleAuthenticate(phone, std::get<ClientMessage::Authenticate>(payload).response,
                                                        requestID);
            break;
        case Type::ping: handlePing(phone, requestID); break;
        case Type::getConfig: handleGetConfig(phone, requestID); break;
        case Type::requestPage:
            handleRequestPage(phone, std::get<ClientMessage::RequestPage>(payload).pageId, requestID);
            break;
        case Type::resyncState: handleResyncState(phone, requestID); break;
        case Type::cancelRequest:
            handleCancelRequest(phone, std::get<ClientMessage::CancelRequest>(payload).requestId, requestID);
            break;
        case Type::loadTestConfig: {
            auto load =
                handleLoadTestConfig(std::get<ClientMessage::LoadTestConfig>(payload).path, connection, requestID);
            co_await std::move(load);
            break;
        }
        case Type::execute: {
            auto press = handleExecute(std::get<ClientMessage::Execute>(std::move(payload)), connection, requestID);
            co_await std::move(press);
            break;
        }
        case Type::scanBarcode: {
            auto scan =
                handleScanBarcode(std::get<ClientMessage::ScanBarcode>(std::move(payload)), connection, requestID);
            co_await std::move(scan);
            break;
        }
        case Type::updateButton: {
            auto update =
                handleUpdateButton(std::get<ClientMessage::UpdateButton>(std::move(payload)), connection, requestID);
            co_await std::move(update);
            break;
        }
        case Type::updateGroup: {
            auto update =
                handleUpdateGroup(std::get<ClientMessage::UpdateGroup>(std::move(payload)), connection, requestID);
            co_await std::move(update);
            break;
        }
        case Type::saveTranscription:
            handleSaveTranscription(phone, std::get<ClientMessage::SaveTranscription>(payload), requestID);
            break;
        case Type::deleteTranscription:
            handleDeleteTranscription(phone, std::get<ClientMessage::DeleteTranscription>(payload), requestID);
            break;
        case Type::requestGroupContent: {
            auto content = handleRequestGroupContent(std::get<ClientMessage::RequestGroupContent>(std::move(payload)),
                                                     connection, requestID);
            co_await std::move(content);
            break;
        }
        case Type::requestChildren: {
            auto children = handleRequestChildren(std::get<ClientMessage::RequestChildren>(std::move(payload)),
                                                  connection, requestID);
            co_await std::move(children);
            break;
        }
        case Type::executeAction: {
            auto action =
                handleExecuteAction(std::get<ClientMessage::ExecuteAction>(std::move(payload)), connection, requestID);
            co_await std::move(action);
            break;
        }
        case Type::mediaPutInit:
        case Type::mediaPutChunk:
        case Type::mediaPutComplete:
        case Type::mediaGet:
        // The five media requests share one handler, which stamps the activity and sends the reply
        // or error for all of them and then switches on the type again.
        case Type::mediaCancelTransfer: handleMedia(phone, message, requestID); break;
        case Type::applyEdits: {
            // Stamped here because applyEditsAndAnswer() does not do it; the other handlers that
            // stamp do so themselves.
            phone.stampActivity();
            auto edit = applyEditsAndAnswer(connection, std::get<ApplyEditsParams>(std::move(payload)), requestID);
            co_await std::move(edit);
            break;
        }
        case Type::editPickerData: {
            auto picker = handleEditPickerData(connection, requestID);
            co_await std::move(picker);
            break;
        }
    }
}

// ---- Deck, page and session requests

void PhoneRequestDispatcher::handlePing(ClientConnection& connection, const std::string& requestID) {
    qCDebug(lcWebSocketServer, "Ping from client");
    // The pong goes out whatever the state of the session, so a phone can tell a live link from a
    // lapsed session.
    connection.sendRPCResult(requestID, JSONObject{{"pong", true}});
    // A ping counts as activity while the session is valid. Otherwise the connection is marked
    // unauthenticated and gets a new nonce, which replaces one it may still be about to answer.
    if (connection.isSessionValid()) {
        connection.stampActivity();
        return;
    }
    server_.peerLog().critical(connection.source(), "Session expired during ping — triggering re-auth");
    server_.authentication().rechallenge(connection);
}

void PhoneRequestDispatcher::handleGetConfig(ClientConnection& connection, const std::string& requestID) {
    connection.stampActivity();
    qCDebug(lcWebSocketServer, "Config request from client");
    // This result merely acknowledges the request. The config itself is left to the coordinator,
    // which is asked after the acknowledgement is sent and is told which connection wants it.
    connection.sendRPCResult(requestID, JSONObject{{"accepted", true}});
    if (auto* coordinator = server_.requestServices().publicationCoordinator)
        coordinator->deliverRequestedConfig(connection.id());
}

void PhoneRequestDispatcher::handleRequestPage(ClientConnection& connection, const std::string& pageId,
                                               const std::string& requestID) {
    connection.stampActivity();
    // A copy of the page, empty when there is no deck or no page with this id. Both cases give the
    // phone the same error, which carries the id it asked for.
    auto page = deckPage(pageId);
    if (!page) {
        connection.sendRPCError(requestID, -32020, "Page not found", "page_not_found", pageId);
        return;
    }
    // The page is copied into the message and not moved, because the coordinator is given the same
    // page right after. It hears of the delivery once the page has been passed to the connection.
    connection.send({ServerMessage::PageContent{pageId, *page}}, requestID);
    if (auto* coordinator = server_.requestServices().publicationCoordinator)
        coordinator->pageDelivered(*page, connection.id());
}

void PhoneRequestDispatcher::handleResyncState(ClientConnection& connection, const std::string& requestID) {
    connection.stampActivity();
    const auto* coordinator = server_.requestServices().publicationCoordinator;
    // A missing coordinator and a coordinator without a snapshot both end in an empty optional, so
    // one test below covers the two cases with the same error.
    auto snapshot = coordinator ? coordinator->resyncSnapshot() : std::nullopt;
    if (!snapshot) {
        connection.sendRPCError(requestID, -32010, "Config state is unavailable", "invalid_state");
        return;
    }
    JSONValue answer = codec::encodeJSON(ResyncStateResult{std::move(snapshot->manifest), std::move(snapshot->page0)});
    connection.sendRPCResult(requestID, std::move(answer.asObject()));
}

void PhoneRequestDispatcher::handleCancelRequest(ClientConnection& connection, const std::string& cancelled,
                                                 const std::string& requestID) {
    connection.stampActivity();
    // The first field is false in both cases: this handler cancels nothing. It merely tells a
    // request that is still in flight on this connection from one that is unknown or already
    // answered.
    const CancelRequestResult answer{
        false, connection.hasInFlightRequest(cancelled) ? "request_not_cancellable" : "request_not_found"};
    connection.sendRPCResult(requestID, std::move(codec::encodeJSON(answer).asObject()));
}

QCoro::Task<> PhoneRequestDispatcher::handleLoadTestConfig(std::string path, QPointer<ClientConnection> connection,
                                                           std::string requestID) {
    // This reference serves up to the co_await below. From there on the connection can be gone,
    // and the code goes back to the QPointer.
    ClientConnection& phone = *connection;
    const std::string buttonId(testConfigButtonId);
    // The test mode is checked before the session, so outside test mode a phone gets the same
    // refusal with or without a session, and no new challenge is sent.
    if (!server_.isTestMode()) {
        server_.peerLog().critical(phone.source(), "[SECURITY] loadTestConfig rejected: not in test mode");
        phone.send(result(buttonId, false, ResultDetail{"test_mode_disabled", "Test mode not enabled"}), requestID);
        co_return;
    }
    if (!server_.authentication().requireValidSession(phone, sessionActionName(Type::loadTestConfig), requestID))
        co_return;
    phone.stampActivity();
    // From here on the resolved path is used, not the text the phone sent. An empty result means
    // the path was refused; the log then shows at most 100 characters of it.
    const auto resolved = TestConfigPath::resolveWithinRoot(path, QDir::homePath().toStdString());
    if (!resolved) {
        server_.peerLog().critical(phone.source(), "[SECURITY] loadTestConfig rejected: path outside ~/.corvane/: %s",
                                   cut(path, 100).c_str());
        phone.send(result(buttonId, false, ResultDetail{"path_rejected", "Path must be within ~/.corvane/"}),
                   requestID);
        co_return;
    }
    server_.peerLog().info(phone.source(), "Loading test config: %s", resolved->c_str());
    if (!server_.requestServices().onLoadTestConfig) {
        phone.send(unavailable(buttonId, "Config service not available"), requestID);
        co_return;
    }
    // Guards the server across the wait in the same way as the QPointer guards the connection.
    // Both are tested before server_ or the connection is touched again, since either can go while
    // the config loads.
    QPointer<WebSocketServer> server(&server_);
    auto load = server_.requestServices().onLoadTestConfig(*resolved);
    const auto loaded = co_await std::move(load);
    if (!server || !connection) co_return;
    if (!loaded) {
        connection->send(result(buttonId, false, forPhone(loaded.error().resultDetail())), requestID);
        co_return;
    }
    connection->send(result(buttonId, true), requestID);
    // The phone that asked gets its result first; the full publication follows. The coordinator is
    // read here, after the wait, so a change of services during the load is taken into account.
    if (auto* coordinator = server_.requestServices().publicationCoordinator) coordinator->publishFull();
}

// ---- Button requests

QCoro::Task<> PhoneRequestDispatcher::handleExecute(ClientMessage::Execute press, QPointer<ClientConnection> connection,
                                                    std::string requestID) {
    // Refers into the coroutine's own copy of the request, so it stays valid across the wait
    // below.
    const std::string& buttonId = press.buttonId;
    // An id the current deck does not offer is refused before the callback sees it. This path also
    // leaves the activity unstamped, so such requests do not count as use of the session.
    if (!isValidButtonId(buttonId)) {
        server_.peerLog().critical(connection->source(), "[AUDIT] Invalid buttonId attempted: %s",
                                   cut(buttonId, 50).c_str());
        connection->send(result(buttonId, false, ResultDetail{"invalid_button", "Invalid button"}), requestID);
        co_return;
    }
    connection->stampActivity();
    server_.peerLog().info(connection->source(), "[AUDIT] Execute: %s - client: %s", buttonId.c_str(),
                           connection->idText().constData());
    if (!server_.requestServices().onExecute) {
        connection->send(unavailable(buttonId, "Injection service not available"), requestID);
        co_return;
    }
    QPointer<WebSocketServer> server(&server_);
    // The id and the replacements are passed as copies, because the dictation archive and the
    // answer still need them once the action is done.
    auto execute = server_.requestServices().onExecute(buttonId, press.replacements);
    const auto executed = co_await std::move(execute);
    if (!server || !connection) co_return;
    if (!executed) {
        connection->send(result(buttonId, false, forPhone(executed.error())), requestID);
        co_return;
    }
    // Reached after the action has succeeded. A problem with archiving the dictation therefore
    // becomes a warning inside a successful answer: the button has done its work, and reporting a
    // failure could lead to a second press.
    std::optional<std::vector<ResultDetail>> warnings;
    if (auto warning = archiveDictation(buttonId, press.replacements)) warnings.emplace({std::move(*warning)});
    connection->send({ServerMessage::Result{buttonId, true, std::nullopt, std::move(warnings)}}, requestID);
}

// Gives a warning when archiving had something to report. An empty result covers both a press that
// had nothing to archive and one that was archived without a remark, so callers cannot tell these
// apart.
std::optional<ResultDetail> PhoneRequestDispatcher::archiveDictation(
    const std::string& buttonId, const std::optional<std::map<std::string, std::string>>& replacements) const {
    if (!replacements) return std::nullopt;
    const auto text = replacements->find(std::string(dictationReplacementKey));
    if (text == replacements->end()) return std::nullopt;
    // Read after the action, so a deck changed meanwhile is the one consulted.
    const auto& deck = server_.configState().effective();
    auto* transcriptions = server_.requestServices().transcriptions;
    if (!deck || !transcriptions) return std::nullopt;
    // Looked up by id again instead of being carried over from before the action. If the button
    // has left the deck in the meantime, nothing is archived.
    const auto button =
        ShownButtons::first(*deck, [&](const ButtonConfig& candidate) { return candidate.id == buttonId; });
    // The replacement key alone is not enough: the button's resolved action must be dictation too.
    // A press of another kind of button that happens to carry the key archives nothing.
    if (!button || button->resolvedAction() != ButtonAction::dictation) return std::nullopt;
    auto warning = transcriptions->archiveDictation(text->second, button->resolvedSpeakdown());
    if (warning) warning = forPhone(std::move(*warning));
    return warning;
}

// Runs in three steps: quick checks that need no waiting, the wait for the deck to be saved, and
// the write. The answer is sent from the reply handed to the writer, not from the end of this
// coroutine, so the order of answer and publication follows the order of the writes.
QCoro::Task<> PhoneRequestDispatcher::handleUpdateButton(ClientMessage::UpdateButton update,
                                                         QPointer<ClientConnection> connection, std::string requestID) {
    const std::string& buttonId = update.buttonId;
    const auto* mutations = server_.requestServices().mutationService;
    if (!mutations) {
        connection->send(unavailable(buttonId, updateServiceUnavailable), requestID);
        co_return;
    }
    // Refused before the wait, so a request that cannot succeed does not queue behind a save. An
    // empty optional lets the update through.
    if (auto rejection = mutations->validateButtonUpdate(buttonId, update.updates)) {
        connection->send(result(buttonId, false, ResultDetail{rejection->code, rejection->message}), requestID);
        co_return;
    }
    connection->stampActivity();
    QPointer<WebSocketServer> server(&server_);
    auto saved = untilDeckSaved();
    co_await std::move(saved);
    // The service used next is read after this test and not before the wait, as the server, the
    // connection and the services can all have changed by then.
    if (!server || !connection) co_return;
    if (!server_.requestServices().onUpdateButton) {
        connection->send(unavailable(buttonId, updateServiceUnavailable), requestID);
        co_return;
    }
    // Copied out before the updates are moved into the writer; the reply needs it to publish the
    // change.
    const auto transactionId = update.updates.transactionId;
    // Answered, and then published to the other phones, in the update's turn at the deck file.
    auto reply = [server, connection, requestID, buttonId, transactionId,
                  origin = connection->id()](const std::expected<ButtonConfig, ConfigError>& written) {
        // Without the server there is nobody to publish through, and the reply does nothing. The
        // lambda holds copies and guarded pointers, so it does not depend on this coroutine's
        // locals.
        if (!server) return;
        if (!written) {
            if (connection)
                connection->send(result(buttonId, false, forPhone(written.error().resultDetail())), requestID);
            return;
        }
        // A phone that left before its change was written misses the answer, but the change is
        // still published to the others. For that reason its id was copied into the lambda as
        // origin and is not read from the connection here.
        if (connection) connection->send(result(buttonId, true), requestID);
        if (auto* coordinator = server->requestServices().publicationCoordinator)
            coordinator->publishButtonEdit(*written, transactionId, origin);
    };
    auto write = server_.requestServices().onUpdateButton(buttonId, std::move(update.updates), std::move(reply));
    // Waits for the write to finish and drops its result, since the reply has been given the same
    // outcome and deals with it.
    co_await std::move(write);
}

QCoro::Task<> PhoneRequestDispatcher::handleUpdateGroup(ClientMessage::UpdateGroup update,
                                                        QPointer<ClientConnection> connection, std::string requestID) {
    const std::string& groupId = update.groupId;
    // The mutation service is tested for presence alone: its check concerns buttons, and the
    // group's update is examined in this handler instead.
    if (!server_.requestServices().mutationService) {
        connection->send(unavailable(groupId, updateServiceUnavailable), requestID);
        co_return;
    }
    // A group update is useful when it sets the collapsed state. Without it the phone gets the
    // same code and sentence as for an empty button update. An update that sets it to false
    // passes, as the test asks whether a value is present.
    if (!update.updates.collapsed) {
        const auto noUpdates = ButtonUpdateRejection::noUpdates();
        connection->send(result(groupId, false, ResultDetail{noUpdates.code, noUpdates.message}), requestID);
        co_return;
    }
    connection->stampActivity();
    QPointer<WebSocketServer> server(&server_);
    auto saved = untilDeckSaved();
    co_await std::move(saved);
    if (!server || !connection) co_return;
    if (!server_.requestServices().onUpdateGroup) {
        connection->send(unavailable(groupId, updateServiceUnavailable), requestID);
        co_return;
    }
    // Taken before the updates are moved away. The reply publishes this requested state, because a
    // successful group write returns no value that could be published instead.
    const auto collapsed = update.updates.collapsed;
    // Answered, and then published to the other phones, in the update's turn at the deck file.
    auto reply = [server, connection, requestID, groupId, collapsed,
                  origin = connection->id()](const std::expected<void, ConfigError>& written) {
        // The same rules as for a button: no server, no action; a failure goes to the asking phone
        // alone; a success is answered if the phone is still there and published in either case.
        if (!server) return;
        if (!written) {
            if (connection)
                connection->send(result(groupId, false, forPhone(written.error().resultDetail())), requestID);
            return;
        }
        if (connection) connection->send(result(groupId, true), requestID);
        if (auto* coordinator = server->requestServices().publicationCoordinator)
            coordinator->publishGroupEdit(groupId, collapsed, origin);
    };
    auto write = server_.requestServices().onUpdateGroup(groupId, std::move(update.updates), std::move(reply));
    co_await std::move(write);
}

// ---- Transcriptions

void PhoneRequestDispatcher::handleSaveTranscription(ClientConnection& connection,
                                                     const ClientMessage::SaveTranscription& save,
                                                     const std::string& requestID) {
    connection.stampActivity();
    server_.peerLog().info(connection.source(), "Saving transcription for button '%s'", save.buttonId.c_str());
    auto* transcriptions = server_.requestServices().transcriptions;
    if (!transcriptions) {
        server_.peerLog().critical(connection.source(), "ConfigService not available, cannot save transcription");
        connection.send(unavailable(save.buttonId, "Config service not available"), requestID);
        return;
    }
    // Logs the failure in full and sends the phone the same text with paths shortened to the home
    // folder. It returns nothing, which lets the checks below report and leave in one statement.
    // It captures by reference and must not outlive this call.
    auto refuse = [&](const std::string& description) {
        server_.peerLog().critical(connection.source(), "Failed to save transcription: %s", description.c_str());
        connection.send(result(save.buttonId, false,
                               ResultDetail{"transcription_save_failed", "Failed to save: " + forPhone(description)}),
                        requestID);
    };
    // The checks run from cheap to costly: the button must be in the deck, the timestamp must have
    // the right form, and then the file is written. The first that fails ends the request, so a
    // refused one writes nothing.
    if (auto refusal = refusedTranscription(save.buttonId)) return refuse(*refusal);
    // The timestamp names the file and dates the transcript's front matter.
    if (!TranscriptionFiles::isTimestamp(save.timestamp))
        return refuse("the timestamp is not of the form yyyyMMdd-HHmmss");
    if (auto saved = transcriptions->saveTranscription(save.text, save.buttonId, save.timestamp); !saved)
        return refuse(saved.error().describe());
    // The phone hears of the success before the reloaded transcriptions are published, so its own
    // answer comes ahead of any update caused by it.
    connection.send(result(save.buttonId, true), requestID);
    publishTranscriptions(save.buttonId);
}

void PhoneRequestDispatcher::handleDeleteTranscription(ClientConnection& connection,
                                                       const ClientMessage::DeleteTranscription& remove,
                                                       const std::string& requestID) {
    connection.stampActivity();
    server_.peerLog().info(connection.source(), "Deleting transcription '%s' for button '%s'", remove.timestamp.c_str(),
                           remove.buttonId.c_str());
    auto* transcriptions = server_.requestServices().transcriptions;
    if (!transcriptions) {
        server_.peerLog().critical(connection.source(), "ConfigService not available, cannot delete transcription");
        connection.send(unavailable(remove.buttonId, "Config service not available"), requestID);
        return;
    }
    // Works like its counterpart for saving, with its own code, so a phone can tell a failed
    // deletion from a failed save.
    auto refuse = [&](const std::string& description) {
        server_.peerLog().critical(connection.source(), "Failed to delete transcription: %s", description.c_str());
        connection.send(
            result(remove.buttonId, false,
                   ResultDetail{"transcription_delete_failed", "Failed to delete: " + forPhone(description)}),
            requestID);
    };
    if (auto refusal = refusedTranscription(remove.buttonId)) return refuse(*refusal);
    // The failure is a variant, because more than one kind of error can stop a deletion. The visit
    // picks the describe() overload for the kind it holds.
    if (auto removed = transcriptions->deleteTranscription(remove.buttonId, remove.timestamp); !removed)
        return refuse(std::visit([](const auto& failure) { return describe(failure); }, removed.error()));
    connection.send(result(remove.buttonId, true), requestID);
    publishTranscriptions(remove.buttonId);
}

// Returns the reason for a refusal, so an empty result means that the button is accepted. The id
// is cut to 50 characters because the sentence goes to the log and back to the phone.
std::optional<std::string> PhoneRequestDispatcher::refusedTranscription(const std::string& buttonId) const {
    if (server_.configState().effectivePageHoldingButton(buttonId)) return std::nullopt;
    return "the deck has no button '" + cut(buttonId, 50) + "'";
}

// Requires the transcription service to be set: it is used here without a test, and both callers
// have returned earlier if it is missing. Nothing is published when the reload gives no data or
// there is no coordinator.
void PhoneRequestDispatcher::publishTranscriptions(const std::string& buttonId) {
    auto data = server_.requestServices().transcriptions->reloadTranscriptionData(buttonId);
    auto* coordinator = server_.requestServices().publicationCoordinator;
    if (data && coordinator) coordinator->publishTranscriptions(buttonId, *data);
}

// ---- Discovery requests

QCoro::Task<> PhoneRequestDispatcher::handleRequestGroupContent(ClientMessage::RequestGroupContent request,
                                                                QPointer<ClientConnection> connection,
                                                                std::string requestID) {
    connection->stampActivity();
    std::optional<DiscoveryRequests::GroupItems> items;
    // Without the service, and for a group that has no paging state, items stays empty. The phone
    // then gets an empty page with nothing more to come instead of an error, so its request does
    // not stay open.
    if (auto* discovery = server_.requestServices().discoveryService) {
        QPointer<WebSocketServer> server(&server_);
        auto fetching = discovery->fetchMoreForGroup(request.groupId);
        items = co_await std::move(fetching);
        // Tested inside the block because this is the one place where the handler waits. Without a
        // discovery service it runs straight through, and the connection is still the one it was
        // given.
        if (!server || !connection) co_return;
    }
    if (!items) items.emplace();
    connection->send({ServerMessage::GroupContent{request.pageId, request.groupId, std::move(items->buttons),
                                                  items->hasMore, items->totalCount}},
                     requestID);
}

QCoro::Task<> PhoneRequestDispatcher::handleRequestChildren(ClientMessage::RequestChildren request,
                                                            QPointer<ClientConnection> connection,
                                                            std::string requestID) {
    connection->stampActivity();
    std::optional<DiscoveryRequests::ChildItems> children;
    if (auto* discovery = server_.requestServices().discoveryService) {
        QPointer<WebSocketServer> server(&server_);
        // The page size is the fixed constant and not a number from the phone. The request's
        // fields are copied into the call, since the answer repeats the page, group and button to
        // the phone.
        auto fetching =
            discovery->fetchChildrenForItem(request.groupId, request.buttonId, request.cursor, childrenPageSize);
        children = co_await std::move(fetching);
        if (!server || !connection) co_return;
    }
    // No service and an unrouted item look the same to the phone: no children, no cursor and
    // nothing more to fetch.
    if (!children) children.emplace();
    connection->send(
        {ServerMessage::ChildrenContent{request.pageId, request.groupId, request.buttonId, std::move(children->buttons),
                                        children->hasMore, std::move(children->cursor)}},
        requestID);
}

QCoro::Task<> PhoneRequestDispatcher::handleExecuteAction(ClientMessage::ExecuteAction request,
                                                          QPointer<ClientConnection> connection,
                                                          std::string requestID) {
    connection->stampActivity();
    // This stands as the answer when there is no discovery service. With one, the service's own
    // outcome replaces it, including its wording for a group it does not know.
    ActionResult outcome{false, "Unknown group", std::nullopt};
    if (auto* discovery = server_.requestServices().discoveryService) {
        QPointer<WebSocketServer> server(&server_);
        auto action =
            discovery->executeActionForItem(request.groupId, request.buttonId, request.actionId, request.context);
        outcome = co_await std::move(action);
        if (!server || !connection) co_return;
    }
    // The message of a failure may name files and is rewritten for the phone; the message of a
    // success is passed on as the service wrote it.
    if (!outcome.success && outcome.message) outcome.message = forPhone(std::move(*outcome.message));
    connection->send(
        {ServerMessage::ActionResult{request.pageId, request.groupId, request.buttonId, request.actionId,
                                     outcome.success, std::move(outcome.message), outcome.refresh, std::nullopt}},
        requestID);
}

// ---- Edit requests

QCoro::Task<> PhoneRequestDispatcher::untilDeckSaved() {
    // Without an edit adapter there is nothing to wait for and the task completes at once, so
    // button updates and scans go on working where editing is not available. Callers must test the
    // server and connection afterwards in either case.
    EditRequestHandling* edits = server_.requestServices().editRequestAdapter;
    if (!edits) co_return;
    auto saved = edits->untilDeckSaved();
    co_await std::move(saved);
}

QCoro::Task<> PhoneRequestDispatcher::applyEditsAndAnswer(QPointer<ClientConnection> phone, ApplyEditsParams params,
                                                          std::string requestID) {
    auto* adapter = server_.requestServices().editRequestAdapter;
    // Checked once before the wait, so that a host without editing answers immediately, and again
    // after it, because the adapter may have been unset in the meantime.
    if (!adapter) {
        phone->sendRPCError(requestID, rpcError(EditRejection::editingUnavailable()));
        co_return;
    }
    QPointer<WebSocketServer> server(&server_);
    auto saved = untilDeckSaved();
    co_await std::move(saved);
    if (!server || !phone) co_return;
    // Read afresh: the pointer taken before the wait may refer to an adapter that the services no
    // longer hold.
    adapter = server_.requestServices().editRequestAdapter;
    if (!adapter) {
        phone->sendRPCError(requestID, rpcError(EditRejection::editingUnavailable()));
        co_return;
    }
    // Answered in the edit's turn, before the other phones hear of it and before anything of a
    // later change reaches this phone.
    auto applying = adapter->applyEdits(std::move(params), phone->id(),
                                        [this, server, phone, requestID](const EditRequestHandling::Outcome& outcome) {
                                            // The server is tested before the member function is
                                            // called through this, and the phone before it is
                                            // dereferenced. If either is gone, the outcome of the
                                            // edit stands but nobody is answered.
                                            if (server && phone) sendEditResponse(*phone, outcome, requestID);
                                        });
    co_await std::move(applying);
}

QCoro::Task<> PhoneRequestDispatcher::handleEditPickerData(QPointer<ClientConnection> connection,
                                                           std::string requestID) {
    connection->stampActivity();
    auto* adapter = server_.requestServices().editRequestAdapter;
    if (!adapter) {
        // The expected type is spelled out because the template deduces Value from it, and a bare
        // std::unexpected would not tell which result was meant.
        sendEditResponse(
            *connection,
            std::expected<EditPickerDataResult, EditRejection>(std::unexpected(EditRejection::editingUnavailable())),
            requestID);
        co_return;
    }
    QPointer<WebSocketServer> server(&server_);
    // Unlike an edit, this does not wait for the deck to be saved first, as it writes nothing from
    // here.
    auto picker = adapter->pickerData();
    auto outcome = co_await std::move(picker);
    if (!server || !connection) co_return;
    sendEditResponse(*connection, outcome, requestID);
}

// Shared by edits and picker data. A rejection becomes an RPC error; a value becomes an RPC
// result, either from text that is already encoded or by encoding it here.
template <class Value>
void PhoneRequestDispatcher::sendEditResponse(ClientConnection& connection,
                                              const std::expected<Value, EditRejection>& outcome,
                                              const std::string& requestID) {
    if (!outcome) {
        connection.sendRPCError(requestID, rpcError(outcome.error()));
        return;
    }
    // Resolved at compile time, because the text member is looked for on edit results alone. When
    // it is present, the response is built around that text and the value is not encoded a second
    // time.
    if constexpr (std::is_same_v<Value, ApplyEditsResult>) {
        if (outcome->text) {
            connection.sendRPCResultText(resultResponseText(requestID, *outcome->text));
            return;
        }
    }
    sendEditValue(connection, codec::encodeJSON(*outcome), requestID);
}

// The object test comes first, since asObject() needs an object and the right-hand side runs only
// when there is one. Both failures lead to the same error, so the request gets exactly one answer.
void PhoneRequestDispatcher::sendEditValue(ClientConnection& connection, JSONValue value,
                                           const std::string& requestID) {
    // A value that cannot be written as JSON text (a non-finite number) would otherwise leave
    // the request unanswered.
    if (!value.isObject() || !connection.trySendRPCResult(requestID, std::move(value.asObject()))) {
        connection.sendRPCError(requestID, -32603, "Failed to encode RPC response", "rpc_encode_failed");
    }
}

// ---- Media transfers

void PhoneRequestDispatcher::handleMedia(ClientConnection& connection, const ClientMessage& message,
                                         const std::string& requestID) {
    connection.stampActivity();
    const Type type = message.type();
    // Expired state is dropped before the request is handled, so an upload or download works with
    // what is left. A cancel skips this and is judged against the transfers as they stand.
    if (type != Type::mediaCancelTransfer) server_.cleanupExpiredMediaState();
    MediaTransfers& media = server_.mediaTransfers();
    const auto& payload = message.payload;
    MediaTransfers::Reply reply;
    // Stays empty unless an upload was completed. It doubles as the sign that a notification is
    // due once the reply has been sent.
    std::optional<JSONObject> ready;
    switch (type) {
        case Type::mediaPutInit: reply = media.putInit(std::get<ClientMessage::MediaPutInit>(payload)); break;
        case Type::mediaPutChunk: reply = media.putChunk(std::get<ClientMessage::MediaPutChunk>(payload)); break;
        case Type::mediaPutComplete: {
            auto stored = media.putComplete(std::get<ClientMessage::MediaPutComplete>(payload));
            if (!stored) {
                reply = std::unexpected(std::move(stored.error()));
                break;
            }
            // The event is encoded from a copy before the next line moves the stored value into
            // the result. Swapping the two lines would build the event from a moved-from value.
            ready = encodeObject(MediaReadyEvent{*stored, std::nullopt});
            reply = encodeObject(MediaPutCompleteResult{std::move(*stored)});
            break;
        }
        case Type::mediaGet: reply = media.get(std::get<ClientMessage::MediaGet>(payload)); break;
        // Stands for the cancel request: handleMessage() sends five types here and the other four
        // have their own case. Any other type would make std::get throw.
        default:
            reply = encodeObject(MediaCancelTransferResult{
                media.cancel(std::get<ClientMessage::MediaCancelTransfer>(payload).transferId)});
            break;
    }
    if (!reply) {
        const auto& failure = reply.error();
        connection.sendRPCError(requestID, failure.code, failure.message, failure.domainCode, failure.details);
        return;
    }
    connection.sendRPCResult(requestID, std::move(*reply));
    // Sent after the result, so the phone knows that its upload succeeded before the event about
    // the same media arrives.
    if (ready) connection.sendRPCNotification("event.media_ready", std::move(*ready));
}

namespace {

ServerMessage productLookup(const std::string& code, const std::optional<std::string>& productName,
                            std::optional<std::string> error) {
    return {ServerMessage::ProductLookup{code, productName, std::move(error)}};
}

// A note for the phone that goes out only when no product name was found.
std::optional<std::string> whenUnnamed(const std::optional<std::string>& productName, std::string_view note) {
    // With a name found the error field stays empty and the phone sees a plain success; without
    // one, the note tells it what the button shows instead.
    if (productName) return std::nullopt;
    return std::string(note);
}

}  // namespace

// Handles a scan in stages: find the product's name in the cache or by lookup, wait for the deck
// to be saved, then toggle the button that has this barcode or add a new one. A missing name does
// not stop it; the barcode then serves as the label. It can wait several times, and the server and
// connection are tested after each wait that is followed by more work.
QCoro::Task<> PhoneRequestDispatcher::handleScanBarcode(ClientMessage::ScanBarcode scan,
                                                        QPointer<ClientConnection> connection, std::string requestID) {
    connection->stampActivity();
    // Copied, so that later log lines and the toggle's reply can name the source without reading
    // it from a connection that may be gone.
    const QString source = connection->source();
    PeerLog& log = server_.peerLog();
    log.info(source, "Received barcode scan: %s", scan.code.c_str());
    std::optional<std::string> productName;
    if (const auto products = server_.requestServices().products) {
        productName = products->cache.getCached(scan.code);
        // A hit in the cache avoids the lookup and with it this stage's only wait.
        if (productName) {
            log.info(source, "Cache hit for %s: %s", scan.code.c_str(), productName->c_str());
        } else {
            QPointer<WebSocketServer> server(&server_);
            auto lookup = products->lookup.lookupProduct(scan.code);
            auto found = co_await std::move(lookup);
            if (!server || !connection) co_return;
            if (found) {
                // Cached before the next line moves the value out. A failed lookup caches nothing,
                // so the next scan of the same code asks again.
                products->cache.cache(scan.code, *found, "api");
                productName = std::move(*found);
            } else {
                log.critical(source, "Product lookup failed: %s", found.error().describe().c_str());
            }
        }
    }
    const std::string code = scan.code;
    {
        // The block limits this guard to the one wait; the stages after it make their own.
        QPointer<WebSocketServer> server(&server_);
        auto saved = untilDeckSaved();
        co_await std::move(saved);
        if (!server || !connection) co_return;
    }
    BarcodeButtons* buttons = server_.requestServices().barcodeButtons;
    // Without the button service nothing in the deck can change, but a name that was found is
    // still sent. The note goes along when there is none.
    if (!buttons) {
        log.critical(source, "ConfigService not available, cannot manage buttons");
        connection->send(
            productLookup(code, productName,
                          whenUnnamed(productName, "Product not found - button will use barcode as label")),
            requestID);
        co_return;
    }
    QPointer<WebSocketServer> server(&server_);
    if (const std::optional<ButtonConfig> existing = buttons->findButtonByBarcode(code)) {
        log.info(source, "Button exists for %s, toggling checked state", code.c_str());
        // A button that has no checked state counts as unchecked, so its first scan checks it:
        // absent or false becomes true, and true becomes false. The scan brings no transaction id,
        // so a new one is made for the update.
        ButtonUpdate toggle{.checked = !existing->checked.value_or(false),
                            .transactionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()};
        // The other phones hear of the toggle, and the scanning one of its scan, in the
        // toggle's turn at the deck file.
        auto reply = [server, connection, requestID, code, productName,
                      source](const std::expected<ButtonConfig, ConfigError>& updated) {
            // Runs when the toggle has been written or has failed. A failure is logged even if the
            // phone has left, and is sent to the phone if it is still there.
            if (!server) return;
            if (!updated) {
                server->peerLog().critical(source, "Failed to toggle button: %s",
                                           updated.error().errorDescription().c_str());
                if (connection) {
                    connection->send(productLookup(code, productName,
                                                   "Failed to toggle: " + forPhone(updated.error().errorDescription())),
                                     requestID);
                }
                return;
            }
            // The publication comes before the answer here, the reverse of a button update. It
            // does not depend on the scanning phone still being connected.
            if (auto* coordinator = server->requestServices().publicationCoordinator)
                coordinator->publishBarcodeToggle(*updated);
            // No note is added even when the product has no name, since the button already existed
            // and no fallback label was made in this scan.
            if (connection) connection->send(productLookup(code, productName, std::nullopt), requestID);
        };
        auto update = buttons->updateButton(existing->id, std::move(toggle), std::move(reply));
        co_await std::move(update);
        // An existing button ends the scan here, so one scan either toggles or adds and does not
        // do both.
        co_return;
    }
    if (productName) {
        log.info(source, "Creating new grocery button: %s", productName->c_str());
    } else {
        log.critical(source, "Product lookup failed for %s, creating fallback button with barcode as label",
                     code.c_str());
    }
    // The name may be empty; the code is passed with it to serve as the label. A scan that names
    // no page goes to "Groceries".
    auto adding = buttons->addGroceryButton(productName, code, scan.pageLabel.value_or("Groceries"), scan.groupId);
    auto added = co_await std::move(adding);
    if (!server || !connection) co_return;
    if (!added) {
        const std::string description = BarcodeButtons::describe(added.error());
        log.critical(source, "Failed to add button: %s", description.c_str());
        // The failure takes the place of the note about a missing name, as the message has a
        // single error field.
        connection->send(productLookup(code, productName, "Failed to save button: " + forPhone(description)),
                         requestID);
        co_return;
    }
    log.info(source, "Created button: %s", added->id.c_str());
    // The button exists at this point even if the lookup failed, so the note says that it was
    // created and with which label.
    connection->send(
        productLookup(code, productName,
                      whenUnnamed(productName, "Product not found. Button created with barcode as label.")),
        requestID);
}

// ---- Deck lookups

std::optional<ConfigPage> PhoneRequestDispatcher::deckPage(std::string_view pageId) const {
    // The deck is absent until one is in effect; that is treated like a page that does not exist.
    // The page is returned as a copy, so the caller's page does not change with the deck.
    const auto& deck = server_.configState().effective();
    if (!deck) return std::nullopt;
    const auto found = std::ranges::find(deck->pages, pageId, &ConfigPage::id);
    if (found == deck->pages.end()) return std::nullopt;
    return *found;
}

// Accepts an id from any of the places a phone can press: the deck's pages, its lists of apps,
// tabs, windows and spaces, and the navigation entries that act as buttons. Without a deck nothing
// is valid. A new kind of pressable item must be added here, or handleExecute() refuses it.
bool PhoneRequestDispatcher::isValidButtonId(std::string_view buttonId) const {
    const auto& deck = server_.configState().effective();
    if (!deck) return false;
    if (server_.configState().effectivePageHoldingButton(buttonId)) return true;
    if (holdsId(deck->dockApps, buttonId) || holdsId(deck->browserTabs, buttonId) ||
        holdsId(deck->vscodeWindows, buttonId) || holdsId(deck->macSpaces, buttonId))
        return true;
    if (!deck->nav) return false;
    for (const NavItem& item : deck->nav->items) {
        // A matching id is not enough: an item with another behavior is not a button. The search
        // then goes on, because a menu entry could still carry the id.
        if (item.id == buttonId && item.behavior == NavBehavior::button) return true;
    }
    // Menus are searched one level deep, after the top-level items. An entry must act as a button
    // in its own right; the behavior of the item that holds the menu is not considered.
    for (const NavItem& item : deck->nav->items) {
        if (!item.menu) continue;
        for (const NavMenuItem& entry : *item.menu) {
            if (entry.id == buttonId && entry.behavior == NavBehavior::button) return true;
        }
    }
    return false;
}

}  // namespace corvane
