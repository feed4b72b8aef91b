#pragma once

#include "host/external/TransportError.h"
#include "host/platform/Clock.h"

#include <QtCore/QByteArray>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkReply;

namespace corvane {

// How long a request may take and how much of a body it may bring.
struct HttpLimits {
    enum class Timeout {
        idle,   // the time-out restarts whenever bytes go out or come in
        total,  // the time-out bounds the whole request
    };
    std::chrono::milliseconds timeout{30'000};
    Timeout timeoutRule = Timeout::idle;
    // Largest body accepted; a larger one ends the request as soon as it passes the cap.
    std::int64_t maxBodySize = std::numeric_limits<std::int64_t>::max();
};

// What became of one HTTP request: a response (statuses of 400 and more included) or a
// transport failure.
struct HttpOutcome {
    struct Response {
        int statusCode = 0;
        std::vector<std::pair<std::string, std::string>> headers;
        QByteArray body;
        // Bytes the body has: what arrived, or the larger size the server announced when the
        // body passed the cap.
        std::int64_t bodySize = 0;
        bool bodyTooLarge = false;
    };

    std::optional<Response> response;
    std::optional<TransportError> failure;
};

// Awaits the reply to its end within the limits. A time-out aborts the reply and is reported
// as `timedOut`; Qt's own "operation canceled" stays a cancellation. The caller keeps
// ownership of the reply.
QCoro::Task<HttpOutcome> awaitHttpReply(QNetworkReply* reply, Clock& clock, HttpLimits limits);

}  // namespace corvane
