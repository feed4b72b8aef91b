#pragma once

#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/model/SectionType.h"
#include "core/protocol/ClientMessage.h"
#include "core/protocol/RPCError.h"
#include "host/platform/time/Clock.h"
#include "host/server/PreAuthenticationBudget.h"
#include "host/server/RequestIDBook.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtNetwork/QHostAddress>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

class QWebSocket;

namespace corvane {

class HeapRelease;
class PausableSocket;
class PeerLog;
struct ServerMessage;

// A request a connection decoded: the message and its JSON-RPC id (never empty).
struct InboundClientMessage {
    ClientMessage message;
    std::string requestID;
};

// Lets a connection report its end once, whichever of its failure, its close or an error
// comes first.
class ConnectionTerminationGate {
public:
    // True for the first claim only.
    bool claim() { return !std::exchange(hasTerminated_, true); }

private:
    bool hasTerminated_ = false;
};

// The host's end of one phone connection: a TCP socket that becomes a WebSocket once its
// handshake completes. It decodes each frame into a typed request or answers it with a
// JSON-RPC error, writes every frame the host sends to the phone, and keeps the connection's
// session state: authentication, the challenge, activity, the request ids in flight and
// recently finished, and the live section kinds the phone holds. Times are on the monotonic
// clock. Main thread only.
//
// What a peer can make the connection hold is bounded: the handshake's bytes, a frame and a
// message (4 MiB), what it may send before it authenticates (PreAuthenticationBudget, and no
// more buffered than that: a frame or message announcing more than the budget closes the
// connection at once with 1009), and what waits to be sent to it. When more than 4 MiB wait, the
// connection stops reading until half of it has gone; when the queue stays over the bound for
// 10 s, or reaches 16 MiB, the connection is closed with the policy code (1008).
class ClientConnection final : public QObject {
    Q_OBJECT
public:
    // What the connection shares with the server and its other connections.
    struct Services {
        Clock& clock;
        // Where the lines the peer causes are written.
        PeerLog& log;
        HeapRelease& heap;
        std::chrono::milliseconds handshakeTimeout;
    };

    struct Handlers {
        std::function<void(InboundClientMessage message)> onMessage;
        std::function<void()> onDisconnect;
        std::function<void()> onReady;
        // The upgrade request came from a web page (its "Origin" given) and was refused with
        // 403 before the handshake; the connection ends as a connection that closes does.
        std::function<void(const QByteArray& origin)> onWebPageRefused;
    };

    using RequestRegistrationResult = RequestIDBook::Registration;

    struct WireUsageStats {
        std::int64_t inboundRPCFrames = 0;
        std::int64_t outboundRPCFrames = 0;
    };

    // Frames above this many UTF-8 bytes are dropped unread.
    static constexpr std::size_t maxFrameBytes = 1'000'000;
    // Frames and messages above this size are refused by the WebSocket layer itself, which
    // closes the connection (1009) as soon as a frame's header announces more.
    static constexpr std::uint64_t maxTransportMessageBytes = 4'194'304;
    // What the handshake may buffer; a phone's takes well under 1 KiB.
    static constexpr qint64 handshakeBufferBytes = 16 * 1024;
    // Room for one frame of the largest size allowed before authenticating, with its header.
    static constexpr qint64 unauthenticatedBufferBytes = static_cast<qint64>(PreAuthenticationBudget::maxBytes) + 14;
    // Room for one frame of the largest size with its header.
    static constexpr qint64 authenticatedBufferBytes = static_cast<qint64>(maxTransportMessageBytes) + 14;
    // Above this many bytes waiting to be sent the connection stops reading; below half of it
    // it reads again.
    static constexpr qint64 maxQueuedOutgoingBytes = 4 * 1024 * 1024;
    // A queue that reaches this (answers in flight and broadcasts still add to a queue that is
    // over the bound) closes the connection at once.
    static constexpr qint64 maxHeldOutgoingBytes = 4 * maxQueuedOutgoingBytes;
    static constexpr std::chrono::seconds congestionGrace{10};
    static constexpr std::chrono::seconds sessionTimeout{3600};
    static constexpr std::chrono::seconds idleTimeout{300};
    static constexpr std::chrono::seconds completedRequestIDTTL{30};
    // Longer request ids are refused: each is kept until `completedRequestIDTTL` after its answer.
    static constexpr std::size_t maxRequestIDBytes = 256;
    // How long a connection the host closes may take to finish the closing handshake.
    static constexpr std::chrono::seconds closeGrace{5};

    // Takes over an accepted socket whose handshake has not been read yet; a handshake not
    // completed within `handshakeTimeout` ends the connection.
    ClientConnection(PausableSocket* socket, Services services, QObject* parent = nullptr);
    ~ClientConnection() override;

    const QUuid& id() const { return id_; }
    // The id as audit lines show it: upper case, without braces.
    const QByteArray& idText() const { return idText_; }
    // The peer's address, IPv4 addresses mapped into IPv6 written as IPv4.
    const QHostAddress& peerAddress() const { return peerAddress_; }
    // The peer's address as the log names it.
    const QString& source() const { return source_; }

    void start(Handlers handlers);
    // Whether `webSocket` is this connection's socket after its handshake.
    bool isUpgradeOf(const QWebSocket& webSocket) const;
    // The handshake completed: receiving starts and onReady follows.
    void upgrade(QWebSocket* webSocket);
    bool isReady() const { return webSocket_ != nullptr; }
    // Ends the connection without reporting it: onDisconnect never runs afterwards.
    void cancel();
    // Ends the connection with a WebSocket close, without reporting it.
    void close(int closeCode, const QString& reason);

    // ---- Session state

    bool isAuthenticated() const { return isAuthenticated_; }
    // Authenticating lifts the limits of an unauthenticated connection; losing the session
    // brings back the budget of messages, in a window of its own (the read buffer stays as
    // large).
    void setAuthenticated(bool authenticated);
    const std::optional<Clock::MonotonicTime>& authenticatedAt() const { return authenticatedAt_; }
    void setAuthenticatedAt(Clock::MonotonicTime time) { authenticatedAt_ = time; }
    Clock::MonotonicTime lastActivityTime() const { return lastActivityTime_; }
    // The connection did something that keeps its session alive.
    void stampActivity() { lastActivityTime_ = clock_.monotonicNow(); }
    const std::optional<std::string>& authNonce() const { return authNonce_; }
    void setAuthNonce(std::optional<std::string> nonce) { authNonce_ = std::move(nonce); }
    // Authenticated, at most 3600 s ago, and active at most 300 s ago (both bounds included).
    bool isSessionValid() const;
    // True the first time only: then the protocol hello is due.
    bool markProtocolHelloSentIfNeeded() { return !std::exchange(protocolHelloSent_, true); }
    // The order in which the connections were admitted: a larger number came later.
    std::uint64_t admissionOrder() const { return admissionOrder_; }
    void setAdmissionOrder(std::uint64_t order) { admissionOrder_ = order; }
    // Holds a call that ends with the connection (its authentication deadline).
    void holdDeadline(std::unique_ptr<ScheduledCall> deadline) { deadline_ = std::move(deadline); }

    RequestRegistrationResult registerRequestID(const std::string& requestID, std::size_t maxInFlight);
    void finishRequestID(const std::string& requestID);
    bool hasInFlightRequest(const std::string& requestID) const { return requestIDs_.isInFlight(requestID); }

    const std::set<SectionType>& sectionKindsSent() const { return sectionKindsSent_; }
    void addSectionKindsSent(const std::set<SectionType>& kinds) {
        sectionKindsSent_.insert(kinds.begin(), kinds.end());
    }

    WireUsageStats wireUsageStats() const { return wireUsage_; }
    // "[AUDIT] <event> - client: <id>"; `event` is a fixed text, the kind the line is folded by.
    void logSecurityEvent(std::string_view event) const;

    // ---- Sending; nothing is sent before the handshake completed.

    // A result frame for `respondingTo` (the message without its "type"), else a notification
    // "event.<type>".
    void send(const ServerMessage& message, const std::optional<std::string>& respondingTo);
    void sendRPCResult(const std::string& requestID, JSONObject result);
    // The same, but a result that cannot be written as JSON (a non-finite number in it) is
    // neither sent nor logged: false tells the caller to answer otherwise.
    bool trySendRPCResult(const std::string& requestID, JSONObject result);
    // The text of the result frame trySendRPCResult sends, made ahead of sending it by
    // sendRPCResultText; none when the result cannot be written as JSON.
    static std::optional<std::string> rpcResultText(const std::string& requestID, JSONObject result);
    void sendRPCResultText(const std::string& text);
    // "data" holds the domain code and, when not empty, the details.
    void sendRPCError(const std::optional<std::string>& requestID, std::int64_t code, std::string_view message,
                      std::string_view domainCode, std::string_view details = {});
    void sendRPCError(const std::string& requestID, RPCError error);
    // Leaves "params" out when there are none.
    void sendRPCNotification(std::string_view method, JSONObject params);

    // Handles one received frame, as the WebSocket delivers it (text or binary alike).
    void handleFrame(const QByteArray& frame);

private:
    void signalDisconnect();
    // Closes the connection with a WebSocket close and reports its end, after the current call
    // has returned (a send may run while the server walks its connections).
    void endSoon(int closeCode, QString reason);
    void handshakeTimedOut();
    // Refuses an upgrade request that a web page made, once its header block is buffered.
    void checkHandshakeOrigin();
    // The largest frame and message the peer may send now.
    void setIncomingLimits();
    void checkOutgoingQueue();
    void outgoingBytesWritten();
    std::optional<InboundClientMessage> decodeRPCRequest(const QByteArray& frame);
    void sendData(const std::string& text);
    // A message that cannot be written as JSON (a non-finite number in it) is logged and not sent.
    void sendData(const std::expected<std::string, JSONWriteError>& text);
    // The same for the answer to a request, written to the socket right away.
    void sendAnswer(const std::expected<std::string, JSONWriteError>& text);
    void sendAnswer(const std::string& text);

    QUuid id_ = QUuid::createUuid();
    QByteArray idText_ = id_.toByteArray(QUuid::WithoutBraces).toUpper();
    Clock& clock_;
    PeerLog& log_;
    HeapRelease& heap_;
    QPointer<PausableSocket> socket_;
    QHostAddress peerAddress_;
    QString source_;
    quint16 peerPort_ = 0;
    QWebSocket* webSocket_ = nullptr;
    bool ending_ = false;
    bool originChecked_ = false;
    bool authenticatedOnce_ = false;
    std::uint64_t admissionOrder_ = 0;
    std::unique_ptr<ScheduledCall> handshakeDeadline_;
    std::unique_ptr<ScheduledCall> deadline_;
    std::unique_ptr<ScheduledCall> congestionDeadline_;
    PreAuthenticationBudget preAuthenticationBudget_;
    ConnectionTerminationGate terminationGate_;
    Handlers handlers_;

    bool isAuthenticated_ = false;
    std::optional<Clock::MonotonicTime> authenticatedAt_;
    Clock::MonotonicTime lastActivityTime_;
    std::optional<std::string> authNonce_;
    bool protocolHelloSent_ = false;
    RequestIDBook requestIDs_{completedRequestIDTTL};
    WireUsageStats wireUsage_;
    std::set<SectionType> sectionKindsSent_;
};

}  // namespace corvane
