#pragma once

#include <QtCore/QByteArray>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::host_test {

// A WebSocket client written by hand over a TCP socket, for tests that play a client no
// library would be: one that comes from a source address of its choice (any of 127.0.0.0/8),
// announces frames longer than what it sends, floods, or stops reading what it is sent.
class RawWebSocketClient {
public:
    static constexpr std::uint8_t textOpcode = 0x1;

    explicit RawWebSocketClient(const QHostAddress& source = QHostAddress::LocalHost);
    ~RawWebSocketClient();

    // Connects to the port on 127.0.0.1 (on ::1 from an IPv6 source) and sends the opening handshake; true once the
    // socket is connected (the server may still refuse it by closing).
    bool connectTo(std::uint16_t port);
    // Starts connecting without waiting; the opening handshake goes out once the socket is
    // connected, followed in the same write by `withTheHandshake`. For clients that wait for
    // their socket's events themselves.
    void startConnecting(std::uint16_t port, const QByteArray& withTheHandshake = {});
    // Header lines ("Name: value\r\n" each) the opening handshake carries besides its own.
    void setExtraHeaders(QByteArray lines) { extraHeaders_ = std::move(lines); }
    // The status line of the server's answer to the handshake, once it came.
    const QByteArray& handshakeStatus() const { return handshakeStatus_; }
    // Whether the server switched protocols, without waiting.
    bool isUpgraded() const { return upgraded_; }
    // Neither connecting nor connected any more.
    bool isClosed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    // Waits for the handshake's answer; true when the server switched protocols.
    bool waitForUpgrade(std::chrono::milliseconds timeout = std::chrono::seconds{10});
    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Waits until the server has ended the connection; a client that stopped reading reads
    // again, since the end is only seen behind what was sent before it.
    bool waitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds{10});
    QTcpSocket& socket() { return socket_; }

    // A masked frame with the whole payload.
    static QByteArray frame(std::uint8_t opcode, const QByteArray& payload);
    // The header of a masked text frame announcing `length` bytes, and its mask; payload bytes
    // sent after it need not be masked to be counted.
    static QByteArray frameHeader(std::uint64_t length);
    void sendText(const QByteArray& payload) { socket_.write(frame(textOpcode, payload)); }
    // A JSON-RPC request of the method with a fresh id; returns the id.
    std::string request(const std::string& method, const std::string& paramsJSON = {});

    // The text messages completed so far and not taken yet, in order.
    std::vector<QByteArray> takeMessages();
    // Waits for a message containing `marker` and returns it.
    std::optional<QByteArray> waitForMessage(const QByteArray& marker,
                                             std::chrono::milliseconds timeout = std::chrono::seconds{10});
    // Answers the challenge with the pairing code; true when the host says so.
    bool authenticate(const std::string& pairingCode);
    // The code of the close frame the server sent, once one came.
    std::optional<int> closeCode() const { return closeCode_; }
    // From now on reads nothing: what the server sends stays in the kernel's buffers, whose
    // window closes on the server.
    void stopReading();

private:
    void readAvailable();

    QTcpSocket socket_;
    QHostAddress source_;
    bool upgraded_ = false;
    bool reading_ = true;
    QByteArray buffer_;
    QByteArray extraHeaders_;
    QByteArray handshakeStatus_;
    QByteArray partial_;
    std::vector<QByteArray> messages_;
    std::optional<int> closeCode_;
    int nextId_ = 1;
};

}  // namespace corvane::host_test
