#pragma once

#include "host/external/RestApiError.h"
#include "host/external/RestApiResponse.h"
#include "host/platform/http/HttpClient.h"
#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A REST button's URL in both forms: as sent, with placeholders resolved, and as the deck
// writes it. Only the unresolved form appears in log lines and error texts, so no secret
// leaves the request.
struct RestApiURL {
    std::string resolved;
    std::string unresolved;
};

// A value the request carries in place of one of the deck's placeholders ("$secret{token}",
// "$env{API_KEY}"): the placeholder as the deck writes it and the value it stands for.
struct RestApiSecret {
    std::string placeholder;
    std::string value;
};

// Performs the HTTP request of a REST button and turns every outcome into a response or a
// RestApiError. Each attempt is an isolated request of the host's HTTP client, so nothing
// (connections, cookies, credentials) carries over between attempts or requests; a failed
// idempotent request is sent once more when RestApiRetryPolicy allows it. Several requests may
// run at once.
//
// Redirects are followed by the service itself, at most `maxRedirects` of them, and only to
// http and https addresses (never from https to http). A request that carries a secret is sent
// to its own origin (scheme, host and port) alone: a redirect elsewhere fails the request. A
// redirect elsewhere of any other request drops its Authorization, Proxy-Authorization and
// Cookie headers.
//
// Every error text and log line has the values of the request's secrets, and their usual
// encodings, replaced by their placeholders.
class RestApiService {
public:
    static constexpr std::int64_t maxResponseSize = 1'000'000;
    static constexpr std::array<std::string_view, 5> allowedMethods{"GET", "POST", "PUT", "PATCH", "DELETE"};
    static constexpr int maxRedirects = 20;
    // A request, its retry and its redirects included, ends at the latest this long after it
    // began, however steadily a slow server drips its answer: one minute, or three times the
    // time-out when that is longer (so a silent server still gets its retry in full).
    static constexpr std::chrono::seconds minimumOverallLimit{60};
    static constexpr std::int64_t overallLimitPerTimeout = 3;
    static std::chrono::seconds overallLimit(std::int64_t timeoutSeconds);

    RestApiService(HttpClient& http, Clock& clock) : http_(http), clock_(clock) {}

    // `method` in any letter case; headers and body as sent (a body only goes with POST,
    // PUT and PATCH). The time-out restarts whenever bytes move; the whole request ends at
    // overallLimit(timeoutSeconds). `secrets` are the placeholders resolved in the URL, the
    // headers and the body, with their values (empty values included).
    QCoro::Task<std::expected<RestApiResponse, RestApiError>> execute(
        std::string method, RestApiURL url, std::optional<std::map<std::string, std::string>> headers,
        std::optional<std::string> body, std::int64_t timeoutSeconds, std::vector<RestApiSecret> secrets = {});

    // Whether a request of this method (upper case) sends its body.
    static bool sendsBody(std::string_view method);

    // A transport text with every form of the resolved URL, and its host, replaced by the
    // unresolved ones, so no resolved value leaves through an error text or a log line.
    static std::string scrubbed(const std::string& text, const RestApiURL& url);

    // `text` with every value of `secrets`, as it stands and in its percent-encoded, JSON,
    // HTML and base64 forms, replaced by its placeholder; longer values first.
    static std::string redacted(std::string text, const std::vector<RestApiSecret>& secrets);

private:
    QCoro::Task<std::expected<RestApiResponse, RestApiError>> perform(HttpRequest request, std::string verb,
                                                                      const RestApiURL& url,
                                                                      std::int64_t timeoutSeconds, bool carriesSecrets,
                                                                      const std::vector<RestApiSecret>& secrets);

    HttpClient& http_;
    Clock& clock_;
};

}  // namespace corvane
