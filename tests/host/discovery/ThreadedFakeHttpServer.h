#pragma once

#include "tests/host/support/FakeHttpServer.h"

#include <QtCore/QThread>

#include <vector>

namespace corvane::discovery_test {

// A FakeHttpServer on a thread of its own, for code under test that blocks the test's thread
// while it waits for an answer. The handler runs on the server's thread.
class ThreadedFakeHttpServer {
public:
    explicit ThreadedFakeHttpServer(host_test::FakeHttpServer::Handler handler);
    ~ThreadedFakeHttpServer();
    ThreadedFakeHttpServer(const ThreadedFakeHttpServer&) = delete;
    ThreadedFakeHttpServer& operator=(const ThreadedFakeHttpServer&) = delete;

    // "http://127.0.0.1:<port>".
    QString baseAddress() const { return baseAddress_; }
    quint16 port() const { return port_; }
    // The requests received so far.
    std::vector<host_test::FakeHttpRequest> requests() const;

private:
    QThread thread_;
    QObject* context_;
    host_test::FakeHttpServer* server_ = nullptr;
    QString baseAddress_;
    quint16 port_ = 0;
};

}  // namespace corvane::discovery_test
