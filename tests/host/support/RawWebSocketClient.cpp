/*
 * Speaks the client side of WebSocket by hand over a TCP socket, which lets a test send bare
 * headers, stop reading or come from a chosen address. startConnecting() sends the upgrade request
 * once the connection stands. readAvailable() runs as bytes arrive, strips the HTTP answer, cuts
 * the rest into frames and puts finished messages into messages_. The waiting methods watch the
 * state it leaves behind, and authenticate() is built from request() and waitForMessage().
 */
#include "tests/host/support/RawWebSocketClient.h"

#include "core/codec/JSONText.h"
#include "core/model/CryptoHelper.h"
#include "tests/host/support/EventLoop.h"

#include <QtCore/QObject>
#include <QtNetwork/QNetworkProxy>

namespace corvane::host_test {

namespace {

// WebSocket clients must mask what they send. A fixed key gives the same bytes on each run.
constexpr char maskKey[4] = {0x11, 0x22, 0x33, 0x44};

}  // namespace

RawWebSocketClient::RawWebSocketClient(const QHostAddress& source) : source_(source) {
    // Loopback needs no proxy, and looking one up for every connection costs a thread's time.
    socket_.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { readAvailable(); });
}

// Drops the connection at once, without a WebSocket close frame and without sending what is still
// queued.
RawWebSocketClient::~RawWebSocketClient() { socket_.abort(); }

// Success means the TCP connection only; waitForUpgrade() waits for the server's answer to the
// handshake.
bool RawWebSocketClient::connectTo(std::uint16_t port) {
    startConnecting(port);
    if (!waitUntil([&] { return isConnected() || isClosed(); })) return false;
    return isConnected();
}

void RawWebSocketClient::startConnecting(std::uint16_t port, const QByteArray& withTheHandshake) {
    if (source_ != QHostAddress::LocalHost && !socket_.bind(source_)) return;
    // The extra bytes go out in the same write as the request, so the server can find frames
    // directly behind the handshake.
    QObject::connect(&socket_, &QTcpSocket::connected, [this, withTheHandshake] {
        socket_.write(QByteArrayLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                        "Sec-WebSocket-Version: 13\r\n") +
                      extraHeaders_ + "\r\n" + withTheHandshake);
    });
    // A client from an IPv6 address connects to ::1.
    socket_.connectToHost(
        source_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost,
        port);
}

bool RawWebSocketClient::waitForUpgrade(std::chrono::milliseconds timeout) {
    // The wait also ends when the connection is lost, so upgraded_ is checked once more to tell
    // the two apart.
    return waitUntil([&] { return upgraded_ || !isConnected(); }, timeout) && upgraded_;
}

bool RawWebSocketClient::waitForDisconnect(std::chrono::milliseconds timeout) {
    // After stopReading() unread bytes would hide the end of the stream. The limit is lifted (0
    // means none) and the reader called by hand, since readyRead may already have fired for bytes
    // that are waiting.
    if (!reading_) {
        reading_ = true;
        socket_.setReadBufferSize(0);
        readAvailable();
    }
    return waitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeout);
}

QByteArray RawWebSocketClient::frame(std::uint8_t opcode, const QByteArray& payload) {
    QByteArray bytes = frameHeader(static_cast<std::uint64_t>(payload.size()));
    // frameHeader() writes the text opcode, so the first byte is replaced: opcode 0x8 gives 0x88,
    // the high bit marking a final frame.
    bytes[0] = static_cast<char>(0x80 | opcode);
    // The key's four bytes are used in turn: a first byte of 0x41 is sent as 0x41 ^ 0x11 = 0x50.
    for (qsizetype i = 0; i < payload.size(); ++i) bytes.append(static_cast<char>(payload[i] ^ maskKey[i % 4]));
    return bytes;
}

// The length takes the shortest of three forms, high byte first: 125 is the single byte 0xFD, 300
// is 0xFE 0x01 0x2C, and 70000 is 0xFF with eight bytes. The top bit of the second byte says that
// a mask key follows. No payload is needed, so a header can announce any length.
QByteArray RawWebSocketClient::frameHeader(std::uint64_t length) {
    QByteArray header;
    header.append(static_cast<char>(0x80 | textOpcode));
    if (length < 126) {
        header.append(static_cast<char>(0x80 | length));
    } else if (length <= 0xFFFF) {
        header.append(static_cast<char>(0x80 | 126));
        for (int shift = 8; shift >= 0; shift -= 8) header.append(static_cast<char>((length >> shift) & 0xFF));
    } else {
        header.append(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) header.append(static_cast<char>((length >> shift) & 0xFF));
    }
    header.append(maskKey, 4);
    return header;
}

// The parts are joined without escaping, so paramsJSON must be valid JSON already. The returned id
// lets the caller find the answer.
std::string RawWebSocketClient::request(const std::string& method, const std::string& paramsJSON) {
    const std::string id = "raw" + std::to_string(nextId_++);
    std::string text = R"({"jsonrpc":"2.0","id":")" + id + R"(","method":")" + method + '"';
    if (!paramsJSON.empty()) text += R"(,"params":)" + paramsJSON;
    text += '}';
    sendText(QByteArray::fromStdString(text));
    return id;
}

std::vector<QByteArray> RawWebSocketClient::takeMessages() { return std::exchange(messages_, {}); }

std::optional<QByteArray> RawWebSocketClient::waitForMessage(const QByteArray& marker,
                                                             std::chrono::milliseconds timeout) {
    std::optional<QByteArray> found;
    waitUntil(
        [&] {
            for (auto it = messages_.begin(); it != messages_.end(); ++it) {
                if (!it->contains(marker)) continue;
                found = std::move(*it);
                // Messages before the match are dropped with it, and later ones stay: a match on
                // the second of three leaves the third.
                messages_.erase(messages_.begin(), it + 1);
                return true;
            }
            return false;
        },
        timeout);
    return found;
}

bool RawWebSocketClient::authenticate(const std::string& pairingCode) {
    const auto challenge = waitForMessage("event.auth_challenge");
    if (!challenge) return false;
    const auto parsed = parseJSON(challenge->toStdString());
    const JSONValue* nonce = parsed ? parsed->find("params") : nullptr;
    // A missing level gives null and falls through to the one check below.
    nonce = nonce ? nonce->find("nonce") : nullptr;
    if (!nonce || !nonce->isString()) return false;
    const std::string id =
        request("client.authenticate",
                R"({"response":")" + CryptoHelper::computeAuthResponse(nonce->asString(), pairingCode) + R"("})");
    // The quotes belong to the marker: without them "raw1" would also match "raw10".
    const auto answer = waitForMessage(QByteArray::fromStdString('"' + id + '"'));
    return answer && answer->contains("\"success\":true");
}

void RawWebSocketClient::stopReading() {
    // readAvailable() now returns at once, so the socket's small buffer fills, then the kernel's,
    // and TCP flow control holds up the server's sending.
    reading_ = false;
    // The socket takes a little from the kernel and then leaves the rest there.
    socket_.setReadBufferSize(4096);
}

void RawWebSocketClient::readAvailable() {
    if (!reading_) return;
    buffer_ += socket_.readAll();
    if (!upgraded_) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        // The answer can come in pieces; what is there stays in buffer_ until the blank line
        // arrives.
        if (end < 0) return;
        handshakeStatus_ = buffer_.left(buffer_.indexOf("\r\n"));
        upgraded_ = buffer_.startsWith("HTTP/1.1 101");
        // Takes off the blank line's four bytes too. What remains may already be the first frames.
        buffer_.remove(0, end + 4);
    }
    // Nothing is removed until a frame is complete, so a return in the middle lets the next call
    // start again at the same header.
    while (buffer_.size() >= 2) {
        const auto first = static_cast<std::uint8_t>(buffer_[0]);
        // Drops the mask bit. Servers send unmasked frames, so no key is skipped.
        std::uint64_t length = static_cast<std::uint8_t>(buffer_[1]) & 0x7F;
        qsizetype offset = 2;
        if (length == 126 || length == 127) {
            const int bytes = length == 126 ? 2 : 8;
            if (buffer_.size() < offset + bytes) return;
            length = 0;
            // High byte first: 0x01 0x2C gives (1 << 8) | 0x2C = 300.
            for (int i = 0; i < bytes; ++i) length = (length << 8) | static_cast<std::uint8_t>(buffer_[offset + i]);
            offset += bytes;
        }
        if (static_cast<std::uint64_t>(buffer_.size() - offset) < length) return;
        const QByteArray payload = buffer_.mid(offset, static_cast<qsizetype>(length));
        buffer_.remove(0, offset + static_cast<qsizetype>(length));
        if ((first & 0x0F) == 0x8) {
            // The code is the first two bytes, so 0x03 0xE8 is 1000. A close frame without one
            // leaves closeCode_ as it was.
            if (payload.size() >= 2)
                closeCode_ = (static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]);
            continue;
        }
        partial_ += payload;
        // A message may be split over frames: "ab" without the final bit and then "cd" with it
        // become one message, "abcd".
        if (first & 0x80) messages_.push_back(std::exchange(partial_, {}));
    }
}

}  // namespace corvane::host_test
