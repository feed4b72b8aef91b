#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QByteArray>
#include <QtCore/QUrl>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Absent: the request carries no body at all.
    std::optional<QByteArray> body;
    // The whole exchange, from sending to the last byte of the answer, must end within this;
    // absent means no such limit.
    std::optional<std::chrono::milliseconds> timeout{std::chrono::seconds{30}};
    // The exchange ends when no byte has gone out or come in for this long; absent means no
    // such limit.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // An answer body longer than this (as announced, or as it arrives) fails the request as
    // tooLarge, and reading stops there: no more than a read buffer's worth past the cap is
    // taken in. Absent means no cap.
    std::optional<std::int64_t> maxBodyBytes;
    // Whether a redirect is followed (to an http or https address no less safe; any other
    // redirect fails the request as transport). When it is not, the redirect is the answer, so
    // a body and headers that carry credentials reach only the address asked.
    bool followRedirects = true;
    // Sent on a network access manager of its own: no connection or credential of an earlier
    // request carries over.
    bool isolated = false;
};

// `request` (its address and headers) made a POST of `body` to a web service's API: the body
// goes to the address asked alone (no redirect is followed), and the exchange ends only when
// no byte has moved for `idleTimeout`, however long a slow answer takes in all.
HttpRequest apiPost(HttpRequest request, QByteArray body, std::chrono::milliseconds idleTimeout);

// An HTTP answer, whatever its status.
struct HttpResponse {
    int status = 0;
    // As received, names in their original case.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (compared without regard to case), or empty.
    QByteArray header(const QByteArray& name) const;
};

// A request that produced no HTTP answer to use.
struct HttpFailure {
    enum class Kind {
        invalidURL,  // not an absolute http or https address
        transport,   // no connection, name lookup failed, connection dropped, TLS refused …
        timeout,     // one of the request's time limits passed; the request was aborted
        tooLarge,    // the body passed the request's cap; the request was aborted
    };
    Kind kind = Kind::transport;
    // A sentence for logs and users.
    std::string description;
    // The network layer's error code (Qt's QNetworkReply::NetworkError), 0 when it had none.
    int networkError = 0;
    // For tooLarge: the answer's status and the size of its body, the larger of what was
    // announced and what arrived.
    int status = 0;
    std::int64_t bodySize = 0;
    // For timeout: whether the idle limit passed (no byte moved for the request's
    // idleTimeout) rather than the limit of the whole exchange.
    bool idle = false;
};

using HttpResult = std::expected<HttpResponse, HttpFailure>;

// Outbound HTTP for the host's services: one request in, an answer or a failure out, awaited
// without blocking the event loop. Only http and https addresses are fetched; no cookie is
// kept and nothing is cached. A request whose method may not be repeated (anything but GET,
// HEAD, PUT, DELETE and OPTIONS) is never sent a second time by the network layer: a lost
// connection before the answer fails it instead.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResult> send(HttpRequest request) = 0;
};

}  // namespace corvane
