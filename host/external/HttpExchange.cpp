#include "host/external/HttpExchange.h"

#include "host/platform/time/Clock.h"

#include <qcoro/qcoronetworkreply.h>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cstring>
#include <functional>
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

// Calls `onIdle` once no byte has moved for `limit`. Progress only notes the time: the clock's
// call is set again when it comes due, not on every chunk an upload or a download moves.
class IdleWatch {
public:
    IdleWatch(Clock& clock, std::chrono::milliseconds limit, std::function<void()> onIdle)
        : clock_(clock), limit_(limit), onIdle_(std::move(onIdle)), lastProgress_(clock.monotonicNow()) {
        checkAfter(limit);
    }

    void noteProgress() { lastProgress_ = clock_.monotonicNow(); }
    void stop() { check_.reset(); }

private:
    void checkAfter(std::chrono::milliseconds delay) {
        check_ = clock_.schedule(delay, [this] {
            const auto idle = clock_.monotonicNow() - lastProgress_;
            if (idle >= limit_) {
                onIdle_();
            } else {
                checkAfter(std::chrono::ceil<std::chrono::milliseconds>(limit_ - idle));
            }
        });
    }

    Clock& clock_;
    std::chrono::milliseconds limit_;
    std::function<void()> onIdle_;
    Clock::MonotonicTime lastProgress_;
    std::unique_ptr<ScheduledCall> check_;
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
    IdleWatch idleWatch(clock, idleTimeout, [&] {
        timedOut = true;
        reply->abort();
    });
    const auto noteProgress = [&idleWatch] { idleWatch.noteProgress(); };
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, noteProgress);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, noteProgress);

    co_await reply.get();
    idleWatch.stop();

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
