#pragma once

#include "host/platform/http/HttpClient.h"

#include <QtNetwork/QNetworkReply>

#include <string>

namespace corvane {

// A request that got no HTTP reply: the transport's own error, with the kinds callers tell
// apart and a description for the user.
struct HttpTransportError {
    enum class Kind {
        // No byte moved for the request's time-out.
        timedOut,
        // Stopped by the host before it finished, other than by its time-out.
        cancelled,
        // Nothing accepts connections at the address.
        cannotConnectToHost,
        // The peer closed or reset the connection before the reply was complete.
        networkConnectionLost,
        other,
    };

    Kind kind = Kind::other;
    std::string description;

    bool operator==(const HttpTransportError&) const = default;

    // Qt reports a transfer time-out like any other cancel, so the caller says whether its own
    // time-out stopped the reply. `errorString` describes the kinds without a text of ours.
    static HttpTransportError fromReplyError(QNetworkReply::NetworkError error, bool timedOut,
                                             const QString& errorString);
    // The failure of a request sent through the host's HTTP client.
    static HttpTransportError from(const HttpFailure& failure);
};

}  // namespace corvane
