/*
 * Carries one client from its accepted TCP socket to the end of its WebSocket. start() installs
 * the handlers and watches the handshake for a web page's origin; upgrade() takes over the
 * WebSocket. From then on frames pass through handleFrame() and decodeRPCRequest() to onMessage,
 * while answers and notifications become JSON text that leaves through sendData(). Once endSoon()
 * sets ending_, frames are ignored in both directions, and each path that reports the end claims
 * terminationGate_ first. Deadlines bound the handshake and a congested outgoing queue.
 */
#include "host/server/ClientConnection.h"

#include "core/codec/JSONText.h"
#include "core/protocol/RPCEnvelope.h"
#include "core/protocol/ServerMessage.h"
#include "host/platform/base/Overloaded.h"
#include "host/server/HeapRelease.h"
#include "host/server/PausableSocket.h"
#include "host/server/PeerAddress.h"
#include "host/server/PeerLog.h"
#include "host/server/ServerLogging.h"
#include "host/server/WebPageOrigin.h"

#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

namespace corvane {

// Address and port are taken now because isUpgradeOf() later compares them with those of a
// finished WebSocket. The handshake deadline already runs, so start() has to install the handlers
// before it fires, or the end is reported to nobody.
ClientConnection::ClientConnection(PausableSocket* socket, Services services, QObject* parent)
    : QObject(parent),
      clock_(services.clock),
      log_(services.log),
      heap_(services.heap),
      socket_(socket),
      peerAddress_(normalizedPeerAddress(socket->peerAddress())),
      source_(peerAddress_.toString()),
      peerPort_(socket->peerPort()),
      lastActivityTime_(clock_.monotonicNow()) {
    // Bounds what Qt buffers for an unfinished handshake. checkHandshakeOrigin() peeks at up to
    // the same number of bytes, so it sees all that is buffered.
    socket->setReadBufferSize(handshakeBufferBytes);
    // Frames sent with the handshake are read only once upgrade() has set the limits.
    socket->pauseWhenFirstWritten();
    handshakeDeadline_ = clock_.schedule(services.handshakeTimeout, [this] { handshakeTimedOut(); });
}

ClientConnection::~ClientConnection() = default;

void ClientConnection::start(Handlers handlers) {
    handlers_ = std::move(handlers);
    // Until the handshake completes, the end of the socket is the end of the connection.
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        qCDebug(lcWebSocketServer, "Client connection cancelled");
        signalDisconnect();
    });
    // Connected before the WebSocket server takes the socket, so the request's origin is seen
    // before the server answers it.
    connect(socket_, &QTcpSocket::readyRead, this, &ClientConnection::checkHandshakeOrigin);
}

void ClientConnection::checkHandshakeOrigin() {
    if (originChecked_ || webSocket_ || !socket_) return;
    // Peeking leaves the request in place for the WebSocket server. A header can arrive in pieces:
    // while its closing blank line is absent, the search gives -1 and the next readyRead looks
    // again from the start.
    const QByteArray buffered = socket_->peek(handshakeBufferBytes);
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) return;
    originChecked_ = true;
    const auto origin = webPageOrigin(QByteArrayView(buffered).first(end));
    if (!origin) return;
    handshakeDeadline_.reset();
    // Nothing more is read: the WebSocket server finds no request to answer.
    socket_->pause();
    socket_->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Qt sends what was written before it closes the socket. The disconnected signal connected in
    // start() then reports the end, so onDisconnect is not called here.
    socket_->disconnectFromHost();
    if (handlers_.onWebPageRefused) handlers_.onWebPageRefused(*origin);
}

bool ClientConnection::isUpgradeOf(const QWebSocket& webSocket) const {
    // The remote port tells apart several connections from one address. Both addresses go through
    // the same normalization, so they are compared in the same form. An upgraded connection
    // matches no further WebSocket.
    return !webSocket_ && socket_ && webSocket.peerPort() == peerPort_ &&
           normalizedPeerAddress(webSocket.peerAddress()) == peerAddress_;
}

void ClientConnection::upgrade(QWebSocket* webSocket) {
    handshakeDeadline_.reset();
    // Drops what start() connected: from here the WebSocket's own signals report the end, and
    // frame bytes are not searched for an origin.
    if (socket_) disconnect(socket_, nullptr, this, nullptr);
    webSocket_ = webSocket;
    webSocket_->setParent(this);
    // Set before the first frame is read: the WebSocket reads none until control returns to
    // the event loop. Until it authenticates, the connection buffers no more than it may send,
    // and a frame announcing more ends it at once instead of waiting for bytes that the buffer
    // has no room for.
    setIncomingLimits();
    if (socket_) socket_->setReadBufferSize(unauthenticatedBufferBytes);
    // Text arrives as UTF-16 and is converted first, so the budget and size limits count UTF-8
    // bytes: "é" counts as 2, not 1.
    connect(webSocket_, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { handleFrame(message.toUtf8()); });
    connect(webSocket_, &QWebSocket::binaryMessageReceived, this, &ClientConnection::handleFrame);
    connect(webSocket_, &QWebSocket::bytesWritten, this, &ClientConnection::outgoingBytesWritten);
    connect(webSocket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                log_.critical(source_, "Client connection failed: %s", qUtf8Printable(webSocket_->errorString()));
                signalDisconnect();
            });
    connect(webSocket_, &QWebSocket::disconnected, this, [this] {
        qCDebug(lcWebSocketServer, "Client connection cancelled");
        signalDisconnect();
    });
    qCDebug(lcWebSocketServer, "Client connection ready");
    if (handlers_.onReady) handlers_.onReady();
    // The frames that came with the handshake are read after the hello, unless the
    // connection is ending already.
    if (socket_ && webSocket_ && !ending_) socket_->resume();
}

void ClientConnection::cancel() {
    // A cancelled connection does not report its own end. The handler goes first, so nothing below
    // can trigger it, and the deadlines go too, or one could still fire afterwards.
    handlers_.onDisconnect = nullptr;
    handshakeDeadline_.reset();
    deadline_.reset();
    congestionDeadline_.reset();
    if (webSocket_) {
        disconnect(webSocket_, nullptr, this, nullptr);
        webSocket_->abort();
    } else if (socket_) {
        disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
}

void ClientConnection::close(int closeCode, const QString& reason) {
    // Before the upgrade no WebSocket exists that could carry the code and reason, so the
    // handshake is just cut off.
    if (!webSocket_) {
        cancel();
        return;
    }
    // The socket outlives the connection until the phone has had time to see the close: it
    // goes when the peer ends the connection, or at the latest after closeGrace.
    QWebSocket* closing = std::exchange(webSocket_, nullptr);
    disconnect(closing, nullptr, this, nullptr);
    closing->setParent(nullptr);
    connect(closing, &QWebSocket::disconnected, closing, &QObject::deleteLater);
    heap_.requestWhenDestroyed(closing);
    QTimer::singleShot(closeGrace, closing, [closing] { closing->abort(); });
    closing->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    // Nothing the peer sends is read any more, its answer to the close neither: a flood goes
    // on only in the kernel's buffers.
    if (socket_) socket_->pause();
    cancel();
}

void ClientConnection::signalDisconnect() {
    // An error is often followed by a disconnected signal, and both lead here; the gate is claimed
    // before the report so that the second one does nothing.
    if (!terminationGate_.claim()) return;
    // The handler is moved to a local and called last, since it may destroy this connection: no
    // member may be used after it.
    if (auto onDisconnect = std::move(handlers_.onDisconnect)) onDisconnect();
}

void ClientConnection::endSoon(int closeCode, QString reason) {
    if (ending_) return;
    ending_ = true;
    // Runs from the event loop because callers are often inside a WebSocket signal or a send,
    // where closing and reporting would pull the connection from under them. With this as context,
    // the call is dropped if the connection is destroyed first.
    QTimer::singleShot(0, this, [this, closeCode, reason] {
        // Taken out before close(), whose cancel() clears it. If the owner cancelled in the
        // meantime it is already null, and nothing is reported.
        auto onDisconnect = std::move(handlers_.onDisconnect);
        close(closeCode, reason);
        if (onDisconnect && terminationGate_.claim()) onDisconnect();
    });
}

void ClientConnection::setAuthenticated(bool authenticated) {
    // Distinguishes the first authentication, which raises the WebSocket limits for good, from a
    // later one, which only starts with a fresh budget. Passing false makes frames count against
    // that budget again.
    const bool first = authenticated && !authenticatedOnce_;
    if (authenticated && !isAuthenticated_) {
        // A session that ends later starts a window of its own.
        preAuthenticationBudget_.reset();
        if (socket_) socket_->setReadBufferSize(authenticatedBufferBytes);
    }
    isAuthenticated_ = authenticated;
    if (first) {
        authenticatedOnce_ = true;
        setIncomingLimits();
    }
}

void ClientConnection::setIncomingLimits() {
    if (!webSocket_) return;
    // Once a connection has authenticated, its buffer and its limits stay as large.
    const std::uint64_t limit = authenticatedOnce_ ? maxTransportMessageBytes : PreAuthenticationBudget::maxBytes;
    webSocket_->setMaxAllowedIncomingFrameSize(limit);
    webSocket_->setMaxAllowedIncomingMessageSize(limit);
}

void ClientConnection::handshakeTimedOut() {
    log_.critical(source_, "WebSocket handshake timed out");
    if (socket_) {
        // Disconnected first because abort() can emit disconnected at once, which would report the
        // end from inside this method. signalDisconnect() below does it after the socket is down.
        disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
    signalDisconnect();
}

void ClientConnection::logSecurityEvent(std::string_view event) const {
    // Both values are filled in by one arg() call, so a "%2" inside the event text is not taken
    // for a placeholder. The event's size is passed because a string view need not end in a null
    // character.
    log_.write(
        QtInfoMsg, event, source_,
        QStringLiteral("[AUDIT] %1 - client: %2")
            .arg(QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())), QString::fromLatin1(idText_)));
}

bool ClientConnection::isSessionValid() const {
    if (!isAuthenticated_ || !authenticatedAt_) return false;
    const auto now = clock_.monotonicNow();
    // Both limits must hold: the total age since authentication and the time since the last
    // activity. A session exactly at a limit is still valid.
    return now - *authenticatedAt_ <= sessionTimeout && now - lastActivityTime_ <= idleTimeout;
}

// ---- Request ids

ClientConnection::RequestRegistrationResult ClientConnection::registerRequestID(const std::string& requestID,
                                                                                std::size_t maxInFlight) {
    return requestIDs_.registerID(requestID, maxInFlight, clock_.monotonicNow());
}

void ClientConnection::finishRequestID(const std::string& requestID) {
    requestIDs_.finish(requestID, clock_.monotonicNow());
}

// ---- Receiving

void ClientConnection::handleFrame(const QByteArray& frame) {
    if (ending_) return;
    const auto size = static_cast<std::size_t>(frame.size());
    // Spent before the check for an empty frame, so empty frames also count as messages until the
    // client authenticates. Authenticated frames skip the budget altogether.
    if (!isAuthenticated_ && !preAuthenticationBudget_.spend(size, clock_.monotonicNow())) {
        log_.critical(source_, "[AUDIT] Connection closed: more than %ld messages or %ld bytes before authentication",
                      static_cast<long>(PreAuthenticationBudget::maxMessages),
                      static_cast<long>(PreAuthenticationBudget::maxBytes));
        endSoon(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many messages before authentication"));
        return;
    }
    if (frame.isEmpty()) return;
    // The transport let this message through, so it is dropped without an answer and the
    // connection stays open, unlike one over the WebSocket limit.
    if (size > maxFrameBytes) {
        log_.critical(source_, "Message too large: %ld bytes, max allowed: %ld", static_cast<long>(size),
                      static_cast<long>(maxFrameBytes));
        heap_.request();
        return;
    }
    auto inbound = decodeRPCRequest(frame);
    // Also reached when decodeRPCRequest() has already sent an error answer, so this line in the
    // log does not mean that the client heard nothing.
    if (!inbound) {
        log_.critical(source_, "Ignoring non-RPC client frame");
        return;
    }
    qCDebug(lcWebSocketServer, "Received RPC message type: %s", std::string(inbound->message.messageType()).c_str());
    if (handlers_.onMessage) handlers_.onMessage(std::move(*inbound));
}

// Yields a message only for a valid request. Batches, overlong ids, malformed envelopes and
// undecodable requests get an error answer; text that is not JSON, values without "jsonrpc",
// responses and notifications get none.
std::optional<InboundClientMessage> ClientConnection::decodeRPCRequest(const QByteArray& frame) {
    auto parsed = parseJSON(std::string_view(frame.constData(), static_cast<std::size_t>(frame.size())));
    if (!parsed) return std::nullopt;
    if (parsed->isArray()) {
        sendRPCError(std::nullopt, -32600, "Batch requests are not supported", "batch_not_supported");
        return std::nullopt;
    }
    const JSONObject* object = parsed->objectValue();
    if (!object || !object->contains("jsonrpc")) return std::nullopt;
    ++wireUsage_.inboundRPCFrames;

    std::optional<std::string> textID;
    // The id is read before the envelope is checked, so that a malformed request can still be
    // answered under it. With "id": 7 or "id": "" textID stays unset, and an envelope error goes
    // out with a null id.
    if (const JSONValue* id = object->find("id"); id && id->isString() && !id->asString().empty()) {
        // The id is kept for a while after the answer: a long one is refused, and not repeated.
        if (id->asString().size() > maxRequestIDBytes) {
            sendRPCError(std::nullopt, -32600, "Request id too long", "request_id_too_long",
                         "A request id holds at most " + std::to_string(maxRequestIDBytes) + " bytes");
            return std::nullopt;
        }
        textID = id->asString();
    }
    // This moves the parsed value away, and object points into it: neither may be used from here
    // on, which is why textID is a copy.
    auto envelope = decodeEnvelope(std::move(*parsed));
    if (!envelope) {
        sendRPCError(textID, -32600, "Invalid request", "invalid_request", envelope.error().describe());
        return std::nullopt;
    }
    return std::visit(Overloaded{
                          [this](RPCResponse&) -> std::optional<InboundClientMessage> {
                              log_.critical(source_, "Ignoring unexpected RPC response from client");
                              return std::nullopt;
                          },
                          [this](RPCNotification& notification) -> std::optional<InboundClientMessage> {
                              log_.critical(source_, "Ignoring unsupported client notification method: %s",
                                            notification.method.c_str());
                              return std::nullopt;
                          },
                          [this](RPCRequest& request) -> std::optional<InboundClientMessage> {
                              // Copied before the request is moved into decode(), since the error
                              // answer and the returned message both need it.
                              std::string id = request.id;
                              auto message = ClientMessage::decode(std::move(request));
                              if (!message) {
                                  const ClientRequestError& error = message.error();
                                  sendRPCError(id, error.rpcErrorCode(), error.rpcErrorMessage(), error.domainCode(),
                                               error.details());
                                  return std::nullopt;
                              }
                              return InboundClientMessage{std::move(*message), std::move(id)};
                          },
                      },
                      *envelope);
}

// ---- Sending

void ClientConnection::send(const ServerMessage& message, const std::optional<std::string>& respondingTo) {
    // With a request id the message goes out as that request's response and is flushed; without
    // one it is a notification and waits for the event loop.
    if (respondingTo) {
        sendAnswer(toJSONText(message.response(*respondingTo)));
    } else {
        sendData(toJSONText(message.notification()));
    }
}

void ClientConnection::sendRPCResult(const std::string& requestID, JSONObject result) {
    sendAnswer(toJSONText(RPCResponse::withResult(requestID, JSONValue(std::move(result)))));
}

// False means the result cannot be written as JSON and nothing was sent, so the caller can still
// answer differently. True does not promise delivery: sendData() drops text on a connection that
// is ending.
bool ClientConnection::trySendRPCResult(const std::string& requestID, JSONObject result) {
    const auto text = rpcResultText(requestID, std::move(result));
    if (!text) return false;
    sendRPCResultText(*text);
    return true;
}

std::optional<std::string> ClientConnection::rpcResultText(const std::string& requestID, JSONObject result) {
    auto text = toJSONText(RPCResponse::withResult(requestID, JSONValue(std::move(result))));
    if (!text) return std::nullopt;
    return std::move(*text);
}

void ClientConnection::sendRPCResultText(const std::string& text) { sendAnswer(text); }

void ClientConnection::sendRPCError(const std::optional<std::string>& requestID, std::int64_t code,
                                    std::string_view message, std::string_view domainCode, std::string_view details) {
    // Empty parts are left out, and so is "data" itself when both are empty. The refusal of a
    // batch carries only {"domainCode": "batch_not_supported"}.
    JSONObject data;
    if (!domainCode.empty()) data.append("domainCode", domainCode);
    if (!details.empty()) data.append("details", details);
    RPCError error = RPCError::make(code, std::string(message));
    if (!data.empty()) error.data = JSONValue(std::move(data));
    if (requestID) {
        sendRPCError(*requestID, std::move(error));
        return;
    }
    // A request without a usable id is answered with "id": null.
    sendAnswer(toJSONText(JSONValue(JSONObject{
        {"jsonrpc", std::string(RPCResponse::version)},
        {"id", nullptr},
        {"error", encode(error)},
    })));
}

void ClientConnection::sendRPCError(const std::string& requestID, RPCError error) {
    sendAnswer(toJSONText(RPCResponse::withError(requestID, std::move(error))));
}

void ClientConnection::sendRPCNotification(std::string_view method, JSONObject params) {
    std::optional<JSONObject> optionalParams;
    if (!params.empty()) optionalParams = std::move(params);
    sendData(toJSONText(RPCNotification::make(std::string(method), std::move(optionalParams))));
}

void ClientConnection::sendData(const std::string& text) {
    // Text for a connection without a WebSocket, or one that is ending, is dropped silently and
    // not counted.
    if (!webSocket_ || ending_) return;
    ++wireUsage_.outboundRPCFrames;
    webSocket_->sendTextMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    checkOutgoingQueue();
}

// ---- The outgoing queue

void ClientConnection::checkOutgoingQueue() {
    // Needs webSocket_ to be set, which sendData() has checked. The hard limit comes first because
    // it ends the connection even when reading is already paused.
    const qint64 queued = webSocket_->bytesToWrite();
    if (queued >= maxHeldOutgoingBytes) {
        log_.critical(source_, "[AUDIT] Connection closed: %lld bytes wait to be sent to a client that is not reading",
                      static_cast<long long>(queued));
        endSoon(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Outgoing queue full"));
        return;
    }
    // An already paused socket returns here, so further sends do not push back the deadline set
    // below. Not reading stops new requests, whose answers would lengthen the queue.
    if (queued <= maxQueuedOutgoingBytes || !socket_ || socket_->isPaused()) return;
    socket_->pause();
    log_.info(source_, "Stopped reading from a client: %lld bytes wait to be sent to it",
              static_cast<long long>(queued));
    congestionDeadline_ = clock_.schedule(congestionGrace, [this] {
        log_.critical(source_, "[AUDIT] Connection closed: its outgoing queue stayed over %lld bytes for %lld s",
                      static_cast<long long>(maxQueuedOutgoingBytes), static_cast<long long>(congestionGrace.count()));
        endSoon(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Outgoing queue full"));
    });
}

void ClientConnection::outgoingBytesWritten() {
    // Reading resumes at half the limit rather than just under it, so the socket does not flip
    // between the two states with every write. With a limit of 1000 bytes, it would pause at 1001
    // and resume at 500.
    if (!socket_ || !socket_->isPaused() || !webSocket_ || webSocket_->bytesToWrite() > maxQueuedOutgoingBytes / 2)
        return;
    congestionDeadline_.reset();
    log_.info(source_, "Reading from a client again: what waited to be sent to it has gone");
    heap_.request();
    socket_->resume();
}

void ClientConnection::sendData(const std::expected<std::string, JSONWriteError>& text) {
    // Text that could not be written is logged and dropped, so a request answered this way gets no
    // answer; trySendRPCResult() exists for callers that must know.
    if (!text) {
        qCCritical(lcWebSocketServer, "Message not sent, it cannot be written as JSON: %s",
                   text.error().message.c_str());
        return;
    }
    sendData(*text);
}

void ClientConnection::sendAnswer(const std::expected<std::string, JSONWriteError>& text) {
    // Passed on to sendData() only for its log entry; nothing was queued, so there is nothing to
    // flush.
    if (!text) {
        sendData(text);
        return;
    }
    sendAnswer(*text);
}

void ClientConnection::sendAnswer(const std::string& text) {
    sendData(text);
    // The socket would write it once the event loop comes round again, after whatever work the
    // request left queued: the phone waiting for the answer gets it now.
    if (webSocket_ && !ending_) webSocket_->flush();
}

}  // namespace corvane
