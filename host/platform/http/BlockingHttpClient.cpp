/*
 * Gives blocking callers an HTTP answer by running the request on a worker thread with its own
 * event loop. send queues the request to the worker and sleeps on a condition variable in an
 * Exchange that both sides share; the reply's finished signal builds the result there and wakes
 * the caller. A caller that gives up queues an abort and leaves, and shared ownership keeps the
 * Exchange valid for whatever the worker still does with it.
 */
#include "host/platform/http/BlockingHttpClient.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace corvane {

namespace {

// One request, shared by the waiting caller and the worker. Only the worker touches `reply`
// and `stoppedFor`; `outcome` is written under the lock.
struct Exchange {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<HttpResult> outcome;

    QPointer<QNetworkReply> reply;
    std::optional<HttpFailure::Kind> stoppedFor;

    void finish(HttpResult result) {
        {
            const std::lock_guard lock(mutex);
            outcome = std::move(result);
        }
        // Notified after the lock is released, so the woken caller does not run straight into a
        // held mutex.
        finished.notify_all();
    }
};

bool isHttpAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

HttpResult resultOf(QNetworkReply& reply, const Exchange& exchange, const HttpRequest& request) {
    // The stop reason is checked before the reply's error, because an aborted reply reports only a
    // cancelled operation.
    if (exchange.stoppedFor == HttpFailure::Kind::timeout) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::timeout, "The request timed out."});
    }
    if (exchange.stoppedFor == HttpFailure::Kind::tooLarge) {
        return std::unexpected(
            HttpFailure{HttpFailure::Kind::tooLarge,
                        "The response is larger than " + std::to_string(*request.maxBodyBytes) + " bytes."});
    }
    // A connection failure after the status arrived leaves the body cut short: no answer.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    // Qt's errors from ContentAccessDenied up stand for HTTP statuses, so a 404 is still an
    // answer. Lower ones are network or proxy errors: a connection closed midway through a 200 is
    // a transport failure.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
        return std::unexpected(HttpFailure{HttpFailure::Kind::transport, reply.errorString().toStdString()});
    }
    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) response.headers.emplace_back(name, value);
    response.body = reply.readAll();
    return response;
}

}  // namespace

class BlockingHttpClient::Worker final : public QObject {
public:
    ~Worker() override {
        // Replies are children of the manager, hence found from here. They are disconnected first
        // because abort emits finished, which would otherwise run the handler during destruction.
        for (QNetworkReply* reply : findChildren<QNetworkReply*>()) {
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
        }
    }

    void start(const std::shared_ptr<Exchange>& exchange, const HttpRequest& request) {
        if (!isHttpAddress(request.url)) {
            exchange->finish(std::unexpected(
                HttpFailure{HttpFailure::Kind::invalidURL,
                            "Not an http or https address: " + request.url.toDisplayString().toStdString()}));
            return;
        }
        // Created on first use, which happens on the worker's thread, so the manager and its
        // replies belong to the thread whose event loop serves them.
        if (!network_) network_ = new QNetworkAccessManager(this);

        QNetworkRequest networkRequest(request.url);
        for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        QNetworkReply* reply = network_->sendCustomRequest(networkRequest, request.method, request.body);
        exchange->reply = reply;

        // Owned by the reply, so the timer goes away with it and cannot fire for a finished
        // request.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [exchange, reply] {
            // Set before the abort, which emits finished synchronously; the handler reads this
            // reason through resultOf.
            exchange->stoppedFor = HttpFailure::Kind::timeout;
            reply->abort();
        });
        deadline->start(request.timeout);
        if (const auto cap = request.maxBodyBytes) {
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [exchange, reply, cap = *cap](qint64 received, qint64 total) {
                                 // Checks both the bytes so far and the announced total, which is
                                 // -1 when unknown. With a cap of 1000, an announced 5000 stops at
                                 // the first progress signal, while exactly 1000 passes.
                                 if (received > cap || total > cap) {
                                     exchange->stoppedFor = HttpFailure::Kind::tooLarge;
                                     reply->abort();
                                 }
                             });
        }
        QObject::connect(reply, &QNetworkReply::finished, reply, [exchange, reply, request] {
            exchange->finish(resultOf(*reply, *exchange, request));
            // Deleted later because this runs inside the reply's own signal.
            reply->deleteLater();
        });
    }

    static void abort(Exchange& exchange) {
        // The pointer is null when the address was refused or the reply is already deleted; there
        // is then nothing to abort.
        if (exchange.reply) exchange.reply->abort();
    }

private:
    QNetworkAccessManager* network_ = nullptr;
};

// The worker has no parent, since Qt does not move an object with a parent to another thread.
BlockingHttpClient::BlockingHttpClient() : worker_(new Worker) {
    thread_.setObjectName(QStringLiteral("BlockingHttpClient"));
    worker_->moveToThread(&thread_);
    // Deferred deletions are still carried out as the thread ends, so the worker is destroyed on
    // its own thread.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

BlockingHttpClient::~BlockingHttpClient() {
    thread_.quit();
    // A QThread must not be destroyed while running; waiting also lets the worker's deletion
    // complete first.
    thread_.wait();
}

std::optional<HttpResult> BlockingHttpClient::send(const HttpRequest& request, std::chrono::milliseconds waitLimit) {
    auto exchange = std::make_shared<Exchange>();
    // The request is copied into the call, because the caller may return at waitLimit before the
    // worker gets to it.
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, exchange, request] { worker->start(exchange, request); }, Qt::QueuedConnection);

    std::unique_lock lock(exchange->mutex);
    // The predicate covers an outcome set before the wait began as well as spurious wakeups.
    if (exchange->finished.wait_for(lock, waitLimit, [&] { return exchange->outcome.has_value(); })) {
        return std::move(*exchange->outcome);
    }
    lock.unlock();
    // Queued to the same thread after start, so it runs once start has stored the reply. An
    // outcome that arrives in the meantime stays in the Exchange unread.
    QMetaObject::invokeMethod(
        worker_, [exchange] { Worker::abort(*exchange); }, Qt::QueuedConnection);
    return std::nullopt;
}

}  // namespace corvane
