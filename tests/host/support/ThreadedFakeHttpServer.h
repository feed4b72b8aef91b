#pragma once

#include "tests/host/support/FakeHttpServer.h"

#include <QtCore/QThread>

#include <vector>

namespace corvane::host_test {

// A FakeHttpServer on a thread of its own, for code under test that blocks the test's thread
// while it waits for an answer. The handler runs on the server's thread.
class ThreadedFakeHttpServer {
public:
    explicit ThreadedFakeHttpServer(FakeHttpServer::Handler handler);
    ~ThreadedFakeHttpServer();
    ThreadedFakeHttpServer(const ThreadedFakeHttpServer&) = delete;
    ThreadedFakeHttpServer& operator=(const ThreadedFakeHttpServer&) = delete;

    // Answers the requests from now on with `handler`.
    void setHandler(FakeHttpServer::Handler handler);

    // "http://127.0.0.1:<port>".
    QString baseAddress() const { return baseAddress_; }
    quint16 port() const { return port_; }
    // The requests received so far.
    std::vector<FakeHttpRequest> requests() const;
    // Connections accepted and not yet closed by either end.
    int openConnectionCount() const;
    // Forgets the requests received so far (a long run keeps memory flat).
    void clearRequests();

private:
    QThread thread_;
    QObject* context_;
    FakeHttpServer* server_ = nullptr;
    QString baseAddress_;
    quint16 port_ = 0;
};

}  // namespace corvane::host_test
