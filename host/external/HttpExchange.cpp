#include "host/external/HttpExchange.h"

#include "host/platform/Clock.h"

#include <qcoro/qcoronetworkreply.h>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

// Lets the reply go when the coroutine that awaits it ends. Its connections go first, so
// aborting a reply that still runs resumes nothing.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using OwnedReply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Network-layer and proxy failures: whatever status arrived, the exchange did not complete.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// The request body, readable once. Qt resends a request whose connection closed before the
// reply began; a body it cannot rewind stops that, so a request is never sent twice.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, bytes_.size() - position_);
        std::memcpy(data, bytes_.constData() + position_, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

}  // namespace

QCoro::Task<HttpExchange::Result> HttpExchange::post(QNetworkAccessManager& network, Clock& clock,
                                                     QNetworkRequest request, QByteArray body,
                                                     std::chrono::milliseconds idleTimeout) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* upload = new OneShotBody(std::move(body));
    const OwnedReply reply(network.post(request, upload));
    upload->setParent(reply.get());

    bool timedOut = false;
    std::unique_ptr<ScheduledCall> timeout;
    const auto restartTimeout = [&] {
        timeout = clock.schedule(idleTimeout, [&] {
            timedOut = true;
            reply->abort();
        });
    };
    restartTimeout();
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, restartTimeout);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, restartTimeout);

    co_await reply.get();
    timeout.reset();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || (reply->error() != QNetworkReply::NoError && !status.isValid())) {
        co_return std::unexpected(HttpTransportError::fromReplyError(reply->error(), timedOut, reply->errorString()));
    }
    Reply answer;
    if (status.isValid()) answer.statusCode = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

}  // namespace corvane
