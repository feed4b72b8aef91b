#pragma once

#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>

class QWebSocket;

namespace corvane {

class HttpClient;

// Why a DevTools step gave no result.
struct DevToolsFailure {
    enum class Kind {
        // Nothing listens on the port, or the browser closed the connection.
        unreachable,
        // The browser did not answer within the time limit.
        timedOut,
        // The browser answered with an error, or with something that is not DevTools.
        refused,
    };
    Kind kind = Kind::unreachable;
    std::string description{};
};

template <class T>
using DevToolsResult = std::expected<T, DevToolsFailure>;

// A command's "result" object. (A wrapper: an expected JSON value in a QCoro task does not
// compile with GCC 12, a JSON value being constructible from a null pointer.)
struct DevToolsAnswer {
    nlohmann::json result;
};

// One connection to the DevTools endpoint of a Chromium-family browser on 127.0.0.1: commands
// go out as JSON messages and their results are matched by id. Every step (finding the
// endpoint, connecting, each command) waits at most the time limit, measured on the host clock.
// Main thread only.
class DevToolsSession final : public QObject {
public:
    DevToolsSession(Clock& clock, std::chrono::milliseconds timeLimit);
    // Commands still waiting end as unreachable.
    ~DevToolsSession() override;

    // Asks http://127.0.0.1:<port>/json/version for the browser's endpoint and connects to it.
    // Only the endpoint's path is taken from the answer: the connection stays on 127.0.0.1 and
    // that port, whatever address the answer names.
    QCoro::Task<DevToolsResult<void>> open(HttpClient& http, std::uint16_t port);

    // Sends a command and gives its "result" object. Several commands may be under way at once.
    QCoro::Task<DevToolsResult<DevToolsAnswer>> call(std::string method,
                                                     nlohmann::json params = nlohmann::json::object());

private:
    struct Waiter;
    using WaiterPointer = std::shared_ptr<Waiter>;

    WaiterPointer expectAnswer(std::int64_t id);
    void messageReceived(const QString& message);
    void connectionEnded();
    static QCoro::Task<DevToolsResult<DevToolsAnswer>> answerOf(WaiterPointer waiter);

    Clock& clock_;
    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<QWebSocket, void (*)(QWebSocket*)> socket_;
    std::int64_t lastId_ = 0;
    // Command id → its waiter; id 0 waits for the connection.
    std::map<std::int64_t, WaiterPointer> waiting_;
};

}  // namespace corvane
