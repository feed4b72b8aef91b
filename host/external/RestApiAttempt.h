#pragma once

#include "host/external/HttpTransportError.h"
#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QByteArray>
#include <QtNetwork/QNetworkRequest>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// One attempt of a REST request: sent on a network manager of its own, so nothing (a
// connection, cookies, credentials) carries over from an earlier attempt, and awaited until
// it ends with a response (statuses of 400 and more included) or a transport failure.
struct RestApiAttempt {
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
    std::optional<HttpTransportError> failure;
    // The network layer's code of the failure, for log lines.
    int failureCode = 0;

    // Sends the request once. A POST or PATCH is never sent a second time by the network
    // layer either. The time-out restarts whenever bytes go out or come in; a body larger
    // than `maxBodySize` ends the attempt as soon as it passes the cap.
    static QCoro::Task<RestApiAttempt> perform(QNetworkRequest request, QByteArray verb, std::optional<QByteArray> body,
                                               Clock& clock, std::chrono::milliseconds idleTimeout,
                                               std::int64_t maxBodySize);
};

}  // namespace corvane
