#include "host/platform/http/QtHttpClient.h"

#include <qcoro/qcoronetworkreply.h>
#include <QtNetwork/QNetworkReply>

#include <memory>

namespace corvane {

namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

HttpFailure failure(HttpFailure::Kind kind, std::string description) { return {kind, std::move(description)}; }

// Disposes of a reply however the request ends: nothing it emits afterwards reaches the
// awaiting flow, and a reply still running is aborted. Only our own connections are cut: the
// network access manager's own ones carry the abort to its connection to the server, which is
// otherwise never freed for the next request.
struct ReplyDisposal {
    void operator()(QNetworkReply* reply) const {
        QObject::disconnect(reply, nullptr, reply, nullptr);
        reply->abort();
        reply->deleteLater();
    }
};

}  // namespace

QtHttpClient::QtHttpClient(Clock& clock) : clock_(clock) {}

QtHttpClient::~QtHttpClient() {
    for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>()) reply->abort();
}

QCoro::Task<HttpResult> QtHttpClient::send(HttpRequest request) {
    if (!isWebAddress(request.url)) {
        co_return std::unexpected(
            failure(HttpFailure::Kind::invalidURL,
                    "Not an http or https address: " + request.url.toDisplayString().toStdString()));
    }
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply, ReplyDisposal> reply(
        manager_.sendCustomRequest(networkRequest, request.method, request.body));

    std::optional<HttpFailure::Kind> stoppedFor;
    QNetworkReply* const running = reply.get();
    auto deadline = clock_.schedule(request.timeout, [&stoppedFor, running] {
        stoppedFor = HttpFailure::Kind::timeout;
        running->abort();
    });
    if (request.maxBodyBytes) {
        const std::int64_t cap = *request.maxBodyBytes;
        QObject::connect(running, &QNetworkReply::downloadProgress, running,
                         [&stoppedFor, running, cap](qint64 received, qint64 total) {
                             if (received > cap || total > cap) {
                                 stoppedFor = HttpFailure::Kind::tooLarge;
                                 running->abort();
                             }
                         });
    }
    // Only locals are used from here on: the client may be gone when the reply finishes.
    co_await running;
    deadline.reset();

    if (stoppedFor == HttpFailure::Kind::timeout) {
        co_return std::unexpected(failure(*stoppedFor, "The request timed out."));
    }
    if (stoppedFor == HttpFailure::Kind::tooLarge) {
        co_return std::unexpected(
            failure(*stoppedFor, "The response is larger than " + std::to_string(*request.maxBodyBytes) + " bytes."));
    }
    // A connection or proxy failure after the status arrived leaves the body cut short: no answer.
    const QVariant status = running->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = running->error();
    const bool transportFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (!status.isValid() || transportFailed) {
        co_return std::unexpected(failure(HttpFailure::Kind::transport, running->errorString().toStdString()));
    }
    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : running->rawHeaderPairs()) response.headers.emplace_back(name, value);
    response.body = running->readAll();
    co_return response;
}

}  // namespace corvane
