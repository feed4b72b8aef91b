/*
 * Serves plain HTTP and WebSocket clients from a single loopback port. A TCP server accepts the
 * connection and the request head is only peeked at; the socket then either gets a short HTTP
 * answer or goes to a WebSocket server that does not listen itself. WebSocket messages are parsed
 * as JSON commands, recorded, and answered under the id they came with. Answers are built from the
 * public lists and flags as they stand when a message arrives, so a test can change them between
 * commands. It all runs on signals, so nothing is answered unless the event loop runs.
 */
#include "tests/host/platform/browser/FakeDevToolsServer.h"

#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

#include <stdexcept>

namespace corvane::host_test {

FakeDevToolsServer::FakeDevToolsServer()
    : webSockets_(QStringLiteral("fake-devtools"), QWebSocketServer::NonSecureMode) {
    // No port is given, so the system picks a free one and servers running side by side do not
    // collide.
    if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("the fake DevTools server cannot listen");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // A plain HTTP socket frees itself when it disconnects; readRequest undoes this for a
            // socket it hands over.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    connect(&webSockets_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = webSockets_.nextPendingConnection()) {
            // Held until this object is destroyed. connections_ is declared after webSockets_, so
            // the sockets go before the server that is their parent.
            connections_.emplace_back(socket);
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString& message) { answerMessage(socket, message); });
        }
    });
}

FakeDevToolsServer::~FakeDevToolsServer() = default;

// Looks at the request without taking it: a WebSocket upgrade goes to the WebSocket server
// with its bytes still unread.
void FakeDevToolsServer::readRequest(QTcpSocket* socket) {
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n")) return;
    // Once the head is complete, later bytes must not bring the same request here again, or it
    // would be counted and answered twice.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (head.toLower().contains("upgrade: websocket")) {
        // The WebSocket server takes over the socket, so the deletion tied to its disconnect has
        // to go first.
        disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
        webSockets_.handleConnection(socket);
        return;
    }
    socket->readAll();
    // The space after the path makes it match whole: "/json/versions" gets the 404.
    if (!head.startsWith("GET /json/version ")) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Counted before the stall, so a test can see that a request left without an answer did
    // arrive.
    ++versionRequests_;
    if (stallVersion) return;
    const std::string endpoint = endpointOverride.empty()
                                     ? "ws://127.0.0.1:" + std::to_string(port()) + "/devtools/browser/fake-browser"
                                     : endpointOverride;
    const QByteArray body = QByteArray::fromStdString(nlohmann::json{
        {"Browser", "FakeChrome/1.0"},
        {"Protocol-Version", "1.3"},
        {"webSocketDebuggerUrl", endpoint}}.dump());
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void FakeDevToolsServer::answerMessage(QWebSocket* socket, const QString& message) {
    const auto command = nlohmann::json::parse(message.toStdString());
    const std::string method = command.at("method").get<std::string>();
    methods_.push_back(method);
    if (stalledMethods.contains(method)) return;
    bool refused = refusedMethods.contains(method);
    // A method in refusedMethods does not reach resultOf, so a refused activation is not recorded
    // in activated_. Otherwise resultOf may still set the flag, for an unknown target.
    const nlohmann::json result =
        refused ? nlohmann::json() : resultOf(method, command.value("params", nlohmann::json::object()), refused);
    nlohmann::json answer = {{"id", command.at("id")}};
    if (refused) answer["error"] = {{"code", -32000}, {"message", "No target with given id found"}};
    else answer["result"] = result;
    socket->sendTextMessage(QString::fromStdString(answer.dump()));
}

nlohmann::json FakeDevToolsServer::resultOf(const std::string& method, const nlohmann::json& params, bool& refused) {
    const std::string targetId = params.value("targetId", "");
    const FakeTarget* target = nullptr;
    for (const FakeTarget& candidate : targets) {
        if (candidate.id == targetId) target = &candidate;
    }
    if (method == "Target.getTargets") {
        nlohmann::json infos = nlohmann::json::array();
        for (const FakeTarget& each : targets) {
            infos.push_back({{"targetId", each.id},
                             {"type", each.type},
                             {"title", each.title},
                             {"url", each.url},
                             {"attached", false},
                             {"browserContextId", "context"}});
        }
        return {{"targetInfos", infos}};
    }
    // From here on a command needs a target: an id that matches none is refused, whatever the
    // method.
    refused = target == nullptr;
    if (refused) return nullptr;
    if (method == "Browser.getWindowForTarget") {
        return {{"windowId", target->windowId},
                {"bounds", {{"left", 0}, {"top", 0}, {"width", 800}, {"height", 600}, {"windowState", "normal"}}}};
    }
    if (method == "Target.activateTarget") activated_.push_back(targetId);
    return nlohmann::json::object();
}

}  // namespace corvane::host_test
