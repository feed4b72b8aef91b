#include "host/external/HttpExchange.h"

#include <QtNetwork/QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

constexpr const char* transportDomain = "QNetworkReply";

// Qt reports HTTP statuses of 400 and more as reply errors; with a status line they are
// responses, not transport failures.
bool isStatusError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return true;
        default:
            return false;
    }
}

TransportError::Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::RemoteHostClosedError: return TransportError::Kind::connectionLost;
        case QNetworkReply::ConnectionRefusedError: return TransportError::Kind::cannotConnect;
        case QNetworkReply::TimeoutError: return TransportError::Kind::timedOut;
        default: return TransportError::Kind::other;
    }
}

TransportError timedOut() {
    return {TransportError::Kind::timedOut, transportDomain, QNetworkReply::TimeoutError, "The request timed out."};
}

TransportError failureOf(QNetworkReply::NetworkError error, const QString& description) {
    if (error == QNetworkReply::ContentReSendError) {
        // A request whose body may not be sent twice, after its connection closed unanswered;
        // Qt words it as an unknown error.
        return {TransportError::Kind::connectionLost, transportDomain, QNetworkReply::RemoteHostClosedError,
                "Connection closed"};
    }
    return {kindOf(error), transportDomain, static_cast<int>(error), description.toStdString()};
}

HttpOutcome::Response responseOf(QNetworkReply& reply, QByteArray body, std::int64_t bodySize, bool tooLarge) {
    HttpOutcome::Response response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) response.headers.emplace_back(name.toStdString(), value.toStdString());
    response.body = std::move(body);
    response.bodySize = bodySize;
    response.bodyTooLarge = tooLarge;
    return response;
}

}  // namespace

QCoro::Task<HttpOutcome> awaitHttpReply(QNetworkReply* reply, Clock& clock, HttpLimits limits) {
    struct State {
        QByteArray body;
        bool timedOut = false;
        bool tooLarge = false;
        std::unique_ptr<ScheduledCall> deadline;
    } state;
    // Aborting from inside one of the reply's own signals would end the reply under it; the
    // abort is queued instead.
    const auto abortReply = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    const auto armDeadline = [&] {
        state.deadline = clock.schedule(limits.timeout, [&state, abortReply] {
            state.timedOut = true;
            abortReply();
        });
    };
    // Connections end with this object, when the request is over.
    QObject connections;
    QObject::connect(reply, &QNetworkReply::readyRead, &connections, [&] {
        if (state.tooLarge) return;
        state.body += reply->readAll();
        if (state.body.size() > limits.maxBodySize) {
            state.tooLarge = true;
            abortReply();
        }
    });
    if (limits.timeoutRule == HttpLimits::Timeout::idle) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, &connections, armDeadline);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &connections, armDeadline);
    }
    armDeadline();

    if (!reply->isFinished()) co_await qCoro(reply).waitForFinished();
    state.deadline.reset();
    if (!state.tooLarge && reply->isOpen()) {
        state.body += reply->readAll();
        state.tooLarge = state.body.size() > limits.maxBodySize;
    }

    HttpOutcome outcome;
    const QNetworkReply::NetworkError error = reply->error();
    if (state.tooLarge) {
        const std::int64_t announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const std::int64_t size = std::max<std::int64_t>(announced, state.body.size());
        outcome.response = responseOf(*reply, {}, size, true);
    } else if (state.timedOut && error == QNetworkReply::OperationCanceledError) {
        outcome.failure = timedOut();
    } else if (error == QNetworkReply::NoError ||
               (isStatusError(error) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())) {
        const auto size = static_cast<std::int64_t>(state.body.size());
        outcome.response = responseOf(*reply, std::move(state.body), size, false);
    } else {
        outcome.failure = failureOf(error, reply->errorString());
    }
    co_return outcome;
}

}  // namespace corvane
