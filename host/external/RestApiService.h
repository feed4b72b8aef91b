#pragma once

#include "host/external/RestApiError.h"
#include "host/external/RestApiResponse.h"
#include "host/platform/http/HttpClient.h"

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A REST button's URL in both forms: as sent, with placeholders resolved, and as the deck
// writes it. Only the unresolved form appears in log lines and error texts, so no secret
// leaves the request.
struct RestApiURL {
    std::string resolved;
    std::string unresolved;
};

// Performs the HTTP request of a REST button and turns every outcome into a response or a
// RestApiError. Each attempt is an isolated request of the host's HTTP client, so nothing
// (connections, cookies, credentials) carries over between attempts or requests; a failed
// idempotent request is sent once more when RestApiRetryPolicy allows it. Several requests may
// run at once.
class RestApiService {
public:
    static constexpr std::int64_t maxResponseSize = 1'000'000;
    static constexpr std::array<std::string_view, 5> allowedMethods{"GET", "POST", "PUT", "PATCH", "DELETE"};

    explicit RestApiService(HttpClient& http) : http_(http) {}

    // `method` in any letter case; headers and body as sent (a body only goes with POST,
    // PUT and PATCH). The time-out restarts whenever bytes move.
    QCoro::Task<std::expected<RestApiResponse, RestApiError>> execute(
        std::string method, RestApiURL url, std::optional<std::map<std::string, std::string>> headers,
        std::optional<std::string> body, std::int64_t timeoutSeconds);

    // A transport text with every form of the resolved URL, and its host, replaced by the
    // unresolved ones, so no resolved value leaves through an error text or a log line.
    static std::string scrubbed(const std::string& text, const RestApiURL& url);

private:
    HttpClient& http_;
};

}  // namespace corvane
