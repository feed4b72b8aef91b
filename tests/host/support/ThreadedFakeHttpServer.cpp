/*
 * Keeps the wrapped server confined to its own thread: calls that touch it are queued to a context
 * object living there, and the caller blocks until they have run. That is why the lambdas may
 * capture locals by reference. A handler must not call back into these methods, since blocking on
 * its own thread would deadlock.
 */
#include "tests/host/support/ThreadedFakeHttpServer.h"

namespace corvane::host_test {

ThreadedFakeHttpServer::ThreadedFakeHttpServer(FakeHttpServer::Handler handler) : context_(new QObject) {
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
    QMetaObject::invokeMethod(
        context_,
        [&] {
            // Created on the server thread, so that Qt delivers its socket events there.
            server_ = new FakeHttpServer(std::move(handler));
            baseAddress_ = server_->baseAddress();
            port_ = server_->port();
        },
        Qt::BlockingQueuedConnection);
}

ThreadedFakeHttpServer::~ThreadedFakeHttpServer() {
    // The server goes while its event loop still runs; quitting first would leave this blocking
    // call unanswered.
    QMetaObject::invokeMethod(
        context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void ThreadedFakeHttpServer::setHandler(FakeHttpServer::Handler handler) {
    QMetaObject::invokeMethod(
        context_, [&] { server_->setHandler(std::move(handler)); }, Qt::BlockingQueuedConnection);
}

std::vector<FakeHttpRequest> ThreadedFakeHttpServer::requests() const {
    std::vector<FakeHttpRequest> requests;
    QMetaObject::invokeMethod(
        context_, [&] { requests = server_->requests(); }, Qt::BlockingQueuedConnection);
    return requests;
}

int ThreadedFakeHttpServer::openConnectionCount() const {
    int count = 0;
    QMetaObject::invokeMethod(
        context_, [&] { count = server_->openConnectionCount(); }, Qt::BlockingQueuedConnection);
    return count;
}

void ThreadedFakeHttpServer::clearRequests() {
    QMetaObject::invokeMethod(
        context_, [this] { server_->clearRequests(); }, Qt::BlockingQueuedConnection);
}

}  // namespace corvane::host_test
