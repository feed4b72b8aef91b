#include "host/external/RestApiAttempt.h"

#include "host/external/RestApiRetryPolicy.h"

#include <qcoro/qcoronetworkreply.h>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

// The body of a request whose method is not idempotent. Qt sends a request again by itself
// when its connection closes before an answer, which for POST or PATCH would repeat the
// request's effect. Qt must rewind the body to send it again, so this body refuses to rewind
// (and the request fails as a lost connection instead) until a response has arrived; a
// redirect, which is a response, still sends the body on as it should.
class SendOnceBody final : public QIODevice {
public:
    SendOnceBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) { open(ReadOnly); }

    void setReply(const QNetworkReply* reply) { reply_ = reply; }
    qint64 size() const override { return bytes_.size(); }
    bool reset() override {
        const bool answered = reply_ && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        return answered && QIODevice::reset();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, bytes_.size() - pos());
        if (count <= 0) return 0;
        std::memcpy(data, bytes_.constData() + pos(), static_cast<std::size_t>(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    const QNetworkReply* reply_ = nullptr;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                    const std::optional<QByteArray>& body) {
    if (!RestApiRetryPolicy::isIdempotent(verb.toStdString())) {
        auto* sendOnce = new SendOnceBody(body.value_or(QByteArray()), &network);
        QNetworkReply* reply = network.sendCustomRequest(request, verb, sendOnce);
        sendOnce->setReply(reply);
        return reply;
    }
    return body ? network.sendCustomRequest(request, verb, *body) : network.sendCustomRequest(request, verb);
}

// Qt reports statuses of 400 and more as reply errors; with a status line they are responses.
// Network-layer and proxy errors are failures whatever status arrived.
bool isResponse(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ContentReSendError &&
            reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

RestApiAttempt::Response responseOf(const QNetworkReply& reply, QByteArray body, std::int64_t bodySize, bool tooLarge) {
    RestApiAttempt::Response response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    response.body = std::move(body);
    response.bodySize = bodySize;
    response.bodyTooLarge = tooLarge;
    return response;
}

}  // namespace

QCoro::Task<RestApiAttempt> RestApiAttempt::perform(QNetworkRequest request, QByteArray verb,
                                                    std::optional<QByteArray> body, Clock& clock,
                                                    std::chrono::milliseconds idleTimeout, std::int64_t maxBodySize) {
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    QNetworkReply* reply = send(*network, request, verb, body);

    QByteArray received;
    bool timedOut = false;
    bool tooLarge = false;
    std::unique_ptr<ScheduledCall> deadline;
    // Aborting from inside one of the reply's own signals would end the reply under it; the
    // abort is queued instead.
    const auto abortReply = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    const auto restartDeadline = [&] {
        deadline = clock.schedule(idleTimeout, [&timedOut, abortReply] {
            timedOut = true;
            abortReply();
        });
    };
    {
        // Connections end with this object, when the reply has finished.
        QObject connections;
        QObject::connect(reply, &QNetworkReply::readyRead, &connections, [&] {
            if (tooLarge) return;
            received += reply->readAll();
            if (received.size() > maxBodySize) {
                tooLarge = true;
                abortReply();
            }
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &connections, restartDeadline);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &connections, restartDeadline);
        restartDeadline();
        if (!reply->isFinished()) co_await qCoro(reply).waitForFinished();
        deadline.reset();
    }
    if (!tooLarge && reply->isOpen()) {
        received += reply->readAll();
        tooLarge = received.size() > maxBodySize;
    }

    RestApiAttempt attempt;
    if (tooLarge) {
        const std::int64_t announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        attempt.response = responseOf(*reply, {}, std::max<std::int64_t>(announced, received.size()), true);
    } else if (isResponse(*reply)) {
        const auto size = static_cast<std::int64_t>(received.size());
        attempt.response = responseOf(*reply, std::move(received), size, false);
    } else {
        attempt.failure = HttpTransportError::fromReplyError(reply->error(), timedOut, reply->errorString());
        attempt.failureCode = reply->error();
    }
    co_return attempt;
}

}  // namespace corvane
