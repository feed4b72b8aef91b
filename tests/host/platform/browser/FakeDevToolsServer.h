#pragma once

#include <QtCore/QObject>
#include <QtNetwork/QTcpServer>
#include <QtWebSockets/QWebSocketServer>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace corvane::host_test {

// A page of the fake browser.
struct FakeTarget {
    std::string id;
    std::string url;
    std::string title;
    std::int64_t windowId = 1;
    std::string type = "page";
};

// A Chromium-family browser's DevTools endpoint on 127.0.0.1, on one port as the real one:
// HTTP GET /json/version names the browser's WebSocket endpoint; over the WebSocket it
// answers Target.getTargets, Browser.getWindowForTarget and Target.activateTarget from its
// targets. Tests can make it stall on the version request or on a method.
class FakeDevToolsServer : public QObject {
    Q_OBJECT
public:
    FakeDevToolsServer();
    ~FakeDevToolsServer() override;

    std::uint16_t port() const { return server_.serverPort(); }

    std::vector<FakeTarget> targets;
    // Methods that get no answer.
    std::set<std::string> stalledMethods;
    // Methods answered with a DevTools error.
    std::set<std::string> refusedMethods;
    bool stallVersion = false;
    // What /json/version names as the endpoint; empty for the server's own.
    std::string endpointOverride;

    // Every method received, in order.
    const std::vector<std::string>& methods() const { return methods_; }
    const std::vector<std::string>& activated() const { return activated_; }
    int versionRequests() const { return versionRequests_; }

private:
    void readRequest(QTcpSocket* socket);
    void answerMessage(QWebSocket* socket, const QString& message);
    nlohmann::json resultOf(const std::string& method, const nlohmann::json& params, bool& refused);

    QTcpServer server_;
    QWebSocketServer webSockets_;
    std::vector<std::unique_ptr<QWebSocket>> connections_;
    std::vector<std::string> methods_;
    std::vector<std::string> activated_;
    int versionRequests_ = 0;
};

}  // namespace corvane::host_test
