/*
 * Translates Qt's network errors and the HTTP client's failures into the few kinds callers tell
 * apart. Both conversions take the fixed user texts from `described`; whatever has no fixed text
 * becomes `other` and keeps the description it came with.
 */
#include "host/external/HttpTransportError.h"

namespace corvane {

namespace {

// `other` comes back with an empty description, so the conversions below fill in the source's own
// text instead of calling this for it.
HttpTransportError described(HttpTransportError::Kind kind) {
    switch (kind) {
        case HttpTransportError::Kind::timedOut: return {kind, "The request timed out"};
        case HttpTransportError::Kind::cancelled: return {kind, "The request was cancelled"};
        case HttpTransportError::Kind::cannotConnectToHost: return {kind, "Could not connect to the server"};
        case HttpTransportError::Kind::networkConnectionLost: return {kind, "The network connection was lost"};
        case HttpTransportError::Kind::other: break;
    }
    return {kind, {}};
}

}  // namespace

HttpTransportError HttpTransportError::fromReplyError(QNetworkReply::NetworkError error, bool timedOut,
                                                      const QString& errorString) {
    switch (error) {
        case QNetworkReply::TimeoutError: return described(Kind::timedOut);
        case QNetworkReply::OperationCanceledError: return described(timedOut ? Kind::timedOut : Kind::cancelled);
        case QNetworkReply::ConnectionRefusedError: return described(Kind::cannotConnectToHost);
        case QNetworkReply::RemoteHostClosedError:
        // Qt asks to send a request again only after its connection closed before the reply.
        case QNetworkReply::ContentReSendError: return described(Kind::networkConnectionLost);
        // For example, `HostNotFoundError` ends here and keeps Qt's text.
        default: return {Kind::other, errorString.toStdString()};
    }
}

HttpTransportError HttpTransportError::from(const HttpFailure& failure) {
    switch (failure.kind) {
        case HttpFailure::Kind::timeout: return described(Kind::timedOut);
        case HttpFailure::Kind::transport:
            // The stored number is read back as Qt's error code. `false` is right because a
            // time-out has its own failure kind, handled above; a cancel that arrives here is
            // therefore reported as cancelled.
            return fromReplyError(static_cast<QNetworkReply::NetworkError>(failure.networkError), false,
                                  QString::fromStdString(failure.description));
        case HttpFailure::Kind::invalidURL:
        case HttpFailure::Kind::tooLarge: break;
    }
    return {Kind::other, failure.description};
}

}  // namespace corvane
