#pragma once

#include "host/external/HttpTransportError.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QByteArray>
#include <QtNetwork/QNetworkRequest>

#include <chrono>
#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace corvane {

class Clock;

// One HTTP request sent through the host's network access manager and awaited without
// blocking the event loop. The wait is bounded by an idle time-out on the host's clock: it
// ends the request when no byte has moved for that long, which the caller gets as a
// time-out, told apart from any other cancel.
class HttpExchange {
public:
    struct Reply {
        // Absent when the answer was not an HTTP response.
        std::optional<int> statusCode;
        QByteArray body;
    };
    using Result = std::expected<Reply, HttpTransportError>;

    // The request is sent once: neither a lost connection nor a redirect sends it again (a
    // redirect is the reply, with its status), so a body and headers that carry credentials
    // reach only the address asked. A task that nobody awaits any more still runs to its end,
    // at the latest at the time-out: `network` and `clock` must outlive it.
    static QCoro::Task<Result> post(QNetworkAccessManager& network, Clock& clock, QNetworkRequest request,
                                    QByteArray body, std::chrono::milliseconds idleTimeout);
};

}  // namespace corvane
