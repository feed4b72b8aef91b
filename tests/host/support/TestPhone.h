#pragma once

#include "core/codec/JSONValue.h"

#include <QtCore/QObject>
#include <QtWebSockets/QWebSocket>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// JSON in test failures, as text.
void PrintTo(const JSONValue& value, std::ostream* out);
void PrintTo(const JSONObject& object, std::ostream* out);

}  // namespace corvane

namespace corvane::host_test {

// How long a test phone waits for an answer, a notification or the end of its connection: the
// host answers in milliseconds, but a busy machine can hold it up for seconds; a test waits this
// long only when it fails.
inline constexpr std::chrono::seconds phoneWaitBound{30};

// A phone for the phone link's tests: a real WebSocket client on 127.0.0.1 that records every
// frame it receives, in order, and finds the ones a test waits for.
class TestPhone final : public QObject {
    Q_OBJECT
public:
    // Connects to the port; `connected()` tells whether the handshake succeeded.
    explicit TestPhone(std::uint16_t port);
    ~TestPhone() override;

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Waits until the host ends the connection.
    bool waitForDisconnect(std::chrono::milliseconds timeout = phoneWaitBound);
    QWebSocket& socket() { return socket_; }

    // Sends a JSON-RPC request with a fresh id ("r1", "r2", …) unless one is given; returns it.
    std::string request(std::string_view method, std::optional<JSONObject> params = std::nullopt,
                        std::optional<std::string> id = std::nullopt);
    void sendText(const QByteArray& text);
    void sendBinary(const QByteArray& bytes);

    // The response to the request id, waited for.
    JSONValue response(const std::string& id, std::chrono::milliseconds timeout = phoneWaitBound);
    // The next notification of the method not taken yet, waited for; its params (an empty
    // object when it has none). Fails the test when none comes.
    JSONObject notification(std::string_view method);
    // Whether a notification of the method arrived that was not taken yet.
    bool hasNotification(std::string_view method) const;
    // Whether the response to the request id arrived and was not taken yet.
    bool hasResponse(const std::string& id) const;
    // The first frame without "method" and with "id" null.
    JSONValue responseWithoutID();

    // Waits for the connection's challenge and answers it with the code; returns the result of
    // the "client.authenticate" response.
    JSONObject authenticate(std::string_view code);
    // The last challenge nonce received.
    std::optional<std::string> lastNonce() const;

    const std::vector<JSONValue>& frames() const { return frames_; }
    // The methods (or "response") of every frame, in order.
    std::vector<std::string> frameKinds() const;

private:
    const JSONValue* waitFor(const std::function<bool(std::size_t)>& matches, std::chrono::milliseconds timeout);

    QWebSocket socket_;
    std::vector<JSONValue> frames_;
    std::vector<bool> taken_;
    int nextID_ = 1;
};

// The "result" of a response, or the "error" when it failed.
const JSONObject& resultOf(const JSONValue& response);
const JSONObject& errorOf(const JSONValue& response);

}  // namespace corvane::host_test
