#include "host/platform/http/QtHttpClient.h"

#include <qcoro/qcoronetworkreply.h>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace corvane {

namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Methods whose request may go out twice to the same effect, which the network layer may
// then send again on a fresh connection.
bool mayBeRepeated(const QByteArray& method) {
    const QByteArray verb = method.toUpper();
    return verb == "GET" || verb == "HEAD" || verb == "PUT" || verb == "DELETE" || verb == "OPTIONS";
}

// The body of a request whose method may not be repeated. Qt sends a request again by itself
// when its connection closes before an answer, which would repeat the request's effect. Qt
// must rewind the body to send it again, so this body refuses to rewind (and the request
// fails as a lost connection instead) until an answer has arrived; a redirect, which is an
// answer, still sends the body on as it should.
class SendOnceBody final : public QIODevice {
public:
    explicit SendOnceBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(ReadOnly); }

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
    QPointer<const QNetworkReply> reply_;
};

// Calls `onIdle` once no byte has moved for `limit`. Progress only notes the time: the clock's
// call is set again when it comes due, not on every chunk an upload or a download moves.
class IdleWatch {
public:
    IdleWatch(Clock& clock, std::chrono::milliseconds limit, std::function<void()> onIdle)
        : clock_(clock), limit_(limit), onIdle_(std::move(onIdle)), lastProgress_(clock.monotonicNow()) {
        checkAfter(limit);
    }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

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

HttpFailure failure(HttpFailure::Kind kind, std::string description, int networkError = 0) {
    HttpFailure result;
    result.kind = kind;
    result.description = std::move(description);
    result.networkError = networkError;
    return result;
}

// How far Qt reads an answer ahead of the client: the body is taken from the reply as it
// arrives, so this bounds what sits in Qt's buffers, and what arrives once the cap is passed.
constexpr qint64 readBufferBytes = 256 * 1024;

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

// The network access manager of an isolated request, deleted once the request is over, unless
// the client went first and took it along.
class OwnManager {
public:
    explicit OwnManager(QObject* client) : manager_(new QNetworkAccessManager(client)) {}
    ~OwnManager() {
        if (manager_) manager_->deleteLater();
    }
    OwnManager(const OwnManager&) = delete;
    OwnManager& operator=(const OwnManager&) = delete;
    QNetworkAccessManager& operator*() const { return *manager_; }

private:
    QPointer<QNetworkAccessManager> manager_;
};

QNetworkReply* start(QNetworkAccessManager& manager, const HttpRequest& request) {
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    if (!request.followRedirects) {
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt would otherwise take an announced length at its word and set aside a buffer of that
    // size before a byte of the body arrives.
    if (request.maxBodyBytes) networkRequest.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, 0);
    if (!mayBeRepeated(request.method)) {
        const QByteArray bytes = request.body.value_or(QByteArray());
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        auto* body = new SendOnceBody(bytes);
        QNetworkReply* reply = manager.sendCustomRequest(networkRequest, request.method, body);
        body->setParent(reply);
        body->setReply(reply);
        return reply;
    }
    if (request.body) return manager.sendCustomRequest(networkRequest, request.method, *request.body);
    return manager.sendCustomRequest(networkRequest, request.method);
}

// Qt reports statuses of 400 and more as reply errors; with such a status line they are
// answers. Network-layer and proxy errors are failures whatever status arrived, and so is a
// request Qt could not send again after its connection closed (the body was cut short or
// never came), and a redirect Qt would not follow (to another scheme than http or https, or
// one too many), which leaves its redirect status behind.
bool isAnswer(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::NoError) return status.isValid();
    return error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ContentReSendError &&
           status.isValid() && status.toInt() >= 400;
}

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
    // Only locals are used once the request is sent: the client may be gone when it ends.
    Clock& clock = clock_;
    std::optional<OwnManager> ownManager;
    if (request.isolated) ownManager.emplace(&manager_);
    std::unique_ptr<QNetworkReply, ReplyDisposal> reply(start(ownManager ? **ownManager : manager_, request));
    QNetworkReply* const running = reply.get();

    running->setReadBufferSize(readBufferBytes);

    // A time limit that passes stops the request from the event loop, never inside the clock's
    // call, which the request's end would otherwise run under and destroy.
    std::optional<HttpFailure::Kind> stoppedFor;
    bool stoppedIdle = false;
    const auto stopLater = [&stoppedFor, &stoppedIdle, running](bool idle) {
        if (stoppedFor) return;
        stoppedFor = HttpFailure::Kind::timeout;
        stoppedIdle = idle;
        QMetaObject::invokeMethod(running, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    std::unique_ptr<ScheduledCall> deadline;
    if (request.timeout) deadline = clock.schedule(*request.timeout, [&stopLater] { stopLater(false); });
    std::optional<IdleWatch> idleWatch;
    if (request.idleTimeout) idleWatch.emplace(clock, *request.idleTimeout, [&stopLater] { stopLater(true); });

    // The body is taken as it arrives, and a body past the cap stops the request at once, from
    // the reply's own signal: a stop queued behind the data would let the server pour in
    // whatever it can meanwhile. The abort ends the awaiting flow inside that signal, so the
    // handlers touch nothing after it.
    QByteArray body;
    std::int64_t received = 0;
    std::int64_t announced = 0;
    const std::optional<std::int64_t> cap = request.maxBodyBytes;
    const auto overCap = [&] { return cap && (received > *cap || announced > *cap); };
    const auto stopOverCap = [&stoppedFor, running] {
        if (stoppedFor) return;
        stoppedFor = HttpFailure::Kind::tooLarge;
        running->abort();
    };
    QObject::connect(running, &QNetworkReply::uploadProgress, running, [&idleWatch] {
        if (idleWatch) idleWatch->noteProgress();
    });
    QObject::connect(running, &QNetworkReply::metaDataChanged, running, [&, running] {
        const QVariant length = running->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) announced = std::max<std::int64_t>(announced, length.toLongLong());
        if (overCap()) stopOverCap();
    });
    QObject::connect(running, &QNetworkReply::readyRead, running, [&, running] {
        if (stoppedFor) return;
        if (idleWatch) idleWatch->noteProgress();
        const QByteArray chunk = running->readAll();
        received += chunk.size();
        if (overCap()) {
            stopOverCap();
            return;
        }
        body += chunk;
    });
    QObject::connect(running, &QNetworkReply::downloadProgress, running, [&](qint64, qint64 bytesTotal) {
        if (idleWatch) idleWatch->noteProgress();
        announced = std::max<std::int64_t>(announced, bytesTotal);
        if (overCap()) stopOverCap();
    });
    co_await running;
    deadline.reset();
    if (idleWatch) idleWatch->stop();

    const QVariant status = running->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (stoppedFor == HttpFailure::Kind::timeout) {
        HttpFailure timedOut = failure(*stoppedFor, "The request timed out.", running->error());
        timedOut.idle = stoppedIdle;
        co_return std::unexpected(std::move(timedOut));
    }
    if (stoppedFor == HttpFailure::Kind::tooLarge) {
        HttpFailure tooLarge =
            failure(*stoppedFor, "The response is larger than " + std::to_string(*request.maxBodyBytes) + " bytes.");
        tooLarge.status = status.toInt();
        tooLarge.bodySize = std::max(received, announced);
        co_return std::unexpected(std::move(tooLarge));
    }
    if (!isAnswer(*running)) {
        co_return std::unexpected(
            failure(HttpFailure::Kind::transport, running->errorString().toStdString(), running->error()));
    }
    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : running->rawHeaderPairs()) response.headers.emplace_back(name, value);
    body += running->readAll();
    if (cap && body.size() > *cap) {
        HttpFailure tooLarge =
            failure(HttpFailure::Kind::tooLarge, "The response is larger than " + std::to_string(*cap) + " bytes.");
        tooLarge.status = response.status;
        tooLarge.bodySize = body.size();
        co_return std::unexpected(std::move(tooLarge));
    }
    response.body = std::move(body);
    co_return response;
}

}  // namespace corvane
