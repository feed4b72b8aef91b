/*
 * Makes, queries and deletes the server through blocking calls queued to a context object on the
 * server's thread. The caller waits for each call, so the address and port are set once the
 * constructor returns.
 */
#include "tests/host/discovery/ThreadedFakeHttpServer.h"

namespace corvane::discovery_test {

ThreadedFakeHttpServer::ThreadedFakeHttpServer(host_test::FakeHttpServer::Handler handler) : context_(new QObject) {
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
    QMetaObject::invokeMethod(
        context_,
        [&] {
            server_ = new host_test::FakeHttpServer(std::move(handler));
            baseAddress_ = server_->baseAddress();
            port_ = server_->port();
        },
        Qt::BlockingQueuedConnection);
}

ThreadedFakeHttpServer::~ThreadedFakeHttpServer() {
    // Must come before quit, since the thread's event loop has to run this call.
    QMetaObject::invokeMethod(
        context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

std::vector<host_test::FakeHttpRequest> ThreadedFakeHttpServer::requests() const {
    std::vector<host_test::FakeHttpRequest> requests;
    // Calling this from the handler would deadlock, because the handler's own thread would wait
    // for itself.
    QMetaObject::invokeMethod(
        context_, [&] { requests = server_->requests(); }, Qt::BlockingQueuedConnection);
    return requests;
}

}  // namespace corvane::discovery_test
