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
    QByteArray body;
    // The whole exchange, from sending to the last byte of the answer, must end within this.
    std::chrono::milliseconds timeout{std::chrono::seconds{30}};
    // An answer body longer than this fails the request as tooLarge; absent means no cap.
    std::optional<std::int64_t> maxBodyBytes;
};

// An HTTP answer, whatever its status.
struct HttpResponse {
    int status = 0;
    // As received, names in their original case.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (compared without regard to case), or empty.
    QByteArray header(const QByteArray& name) const;
};

// A request that produced no HTTP answer.
struct HttpFailure {
    enum class Kind {
        invalidURL,  // not an absolute http or https address
        transport,   // no connection, name lookup failed, connection dropped, TLS refused …
        timeout,     // the request's time limit passed; the request was aborted
        tooLarge,    // the body passed the request's cap; the request was aborted
    };
    Kind kind = Kind::transport;
    // A sentence for logs and users.
    std::string description;
};

using HttpResult = std::expected<HttpResponse, HttpFailure>;

// Outbound HTTP for the host's services: one request in, an answer or a failure out, awaited
// without blocking the main thread. Only http and https addresses are fetched.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResult> send(HttpRequest request) = 0;
};

}  // namespace corvane
