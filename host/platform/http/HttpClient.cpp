/*
 * Turns a prepared request into an API post and finds answer headers by a linear scan in the order
 * received.
 */
#include "host/platform/http/HttpClient.h"

namespace corvane {

HttpRequest apiPost(HttpRequest request, QByteArray body, std::chrono::milliseconds idleTimeout) {
    request.method = "POST";
    request.body = std::move(body);
    // Clears the default of 30 seconds, which would otherwise still cut off a slow answer.
    request.timeout = std::nullopt;
    request.idleTimeout = idleTimeout;
    request.followRedirects = false;
    return request;
}

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

}  // namespace corvane
