#include "host/external/RestApiService.h"

#include "core/model/GraphemeText.h"
#include "host/external/HttpTransportError.h"
#include "host/external/RestApiRetryPolicy.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcRestApiService, "corvane.RestApiService")

constexpr std::size_t maxErrorDetailCharacters = 200;
// The "domain" of transport failures in log lines: the codes are Qt's reply errors.
constexpr const char* transportDomain = "QNetworkReply";

std::string upperCased(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool sendsBody(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

// A header that would break the request line up (a line break or NUL in it) is refused
// rather than sent.
bool isSafeHeaderText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void logReceived(int status, std::int64_t bodySize) {
    qCInfo(lcRestApiService, "Received response: %ld (%ld bytes)", static_cast<long>(status),
           static_cast<long>(bodySize));
}

std::expected<RestApiResponse, RestApiError> tooLarge(const HttpFailure& failure) {
    logReceived(failure.status, failure.bodySize);
    qCCritical(lcRestApiService, "Response too large: %ld bytes", static_cast<long>(failure.bodySize));
    return std::unexpected(RestApiError::responseTooLarge(failure.bodySize));
}

std::expected<RestApiResponse, RestApiError> interpret(HttpResponse response) {
    const auto bodySize = static_cast<std::int64_t>(response.body.size());
    logReceived(response.status, bodySize);
    std::string body = response.body.toStdString();
    if (!QByteArrayView(body).isValidUtf8()) body.clear();
    if (response.status >= 400) {
        std::string detail =
            body.empty() ? "No error details" : std::string(GraphemeText::prefix(body, maxErrorDetailCharacters));
        // The body is the server's and may echo what it was sent; it is not logged.
        qCCritical(lcRestApiService, "HTTP error %ld", static_cast<long>(response.status));
        return std::unexpected(RestApiError::httpError(response.status, std::move(detail)));
    }
    RestApiResponse result;
    result.statusCode = response.status;
    for (const auto& [name, value] : response.headers) result.headers[name.toStdString()] = value.toStdString();
    result.body = std::move(body);
    result.bodySize = bodySize;
    qCInfo(lcRestApiService, "REST API request succeeded: %ld", static_cast<long>(result.statusCode));
    return result;
}

// The host that log lines name: the unresolved URL's, or "unknown".
QString shownHost(const RestApiURL& url) {
    const QString host = QUrl(qText(url.unresolved)).host();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

}  // namespace

std::string RestApiService::scrubbed(const std::string& text, const RestApiURL& url) {
    if (url.resolved == url.unresolved) return text;
    QString result = qText(text);
    const QUrl resolved(qText(url.resolved));
    const std::pair<QString, QString> replacements[] = {
        {qText(url.resolved), qText(url.unresolved)},
        {resolved.toString(), qText(url.unresolved)},
        {resolved.toString(QUrl::FullyEncoded), qText(url.unresolved)},
        {resolved.toDisplayString(), qText(url.unresolved)},
        {resolved.host(), shownHost(url)},
    };
    for (const auto& [secretForm, shownForm] : replacements) {
        if (!secretForm.isEmpty()) result.replace(secretForm, shownForm);
    }
    return result.toStdString();
}

QCoro::Task<std::expected<RestApiResponse, RestApiError>> RestApiService::execute(
    std::string method, RestApiURL url, std::optional<std::map<std::string, std::string>> headers,
    std::optional<std::string> body, std::int64_t timeoutSeconds) {
    qCInfo(lcRestApiService, "Executing REST API: %s %s", method.c_str(), url.unresolved.c_str());

    const std::string verb = upperCased(method);
    if (std::ranges::find(allowedMethods, verb) == allowedMethods.end()) {
        qCCritical(lcRestApiService, "Invalid HTTP method: %s", method.c_str());
        co_return std::unexpected(RestApiError::invalidHTTPMethod(method));
    }

    const QUrl target(qText(url.resolved));
    if (!target.isValid()) {
        qCCritical(lcRestApiService, "Invalid URL: %s", url.unresolved.c_str());
        co_return std::unexpected(RestApiError::invalidURL(url.unresolved));
    }
    if (const QString scheme = target.scheme().toLower(); scheme != u"http" && scheme != u"https") {
        qCCritical(lcRestApiService, "Invalid URL scheme (expected http/https): %s", url.unresolved.c_str());
        co_return std::unexpected(RestApiError::invalidURL(url.unresolved));
    }

    HttpRequest request;
    request.method = QByteArray::fromStdString(verb);
    request.url = target;
    if (headers) {
        for (const auto& [name, value] : *headers) {
            if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) {
                qCCritical(lcRestApiService, "Invalid header field: %s", name.c_str());
                co_return std::unexpected(RestApiError::requestFailed("Invalid header field: " + name));
            }
            request.headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        qCDebug(lcRestApiService, "Added %ld custom headers", static_cast<long>(headers->size()));
    }
    if (sendsBody(verb) && body && !body->empty()) {
        request.body = QByteArray::fromStdString(*body);
        qCDebug(lcRestApiService, "Added body (%ld bytes)", static_cast<long>(request.body->size()));
    }
    // The time-out restarts whenever bytes move; the body is capped.
    request.timeout = std::nullopt;
    request.idleTimeout = std::chrono::seconds(std::max<std::int64_t>(timeoutSeconds, 1));
    request.maxBodyBytes = maxResponseSize;
    request.isolated = true;

    const std::string host = shownHost(url).toStdString();
    for (long attempt = 1;; ++attempt) {
        auto sending = http_.send(request);
        HttpResult outcome = co_await std::move(sending);
        if (outcome) co_return interpret(std::move(*outcome));
        if (outcome.error().kind == HttpFailure::Kind::tooLarge) co_return tooLarge(outcome.error());

        HttpTransportError error = HttpTransportError::from(outcome.error());
        error.description = scrubbed(error.description, url);
        const long code = outcome.error().networkError;
        qCCritical(lcRestApiService, "Transport failure: domain=%s code=%ld method=%s host=%s attempt=%ld detail=%s",
                   transportDomain, code, verb.c_str(), host.c_str(), attempt, error.description.c_str());
        if (attempt == 1 && RestApiRetryPolicy::shouldRetry(verb, error.kind)) {
            qCCritical(lcRestApiService, "Retrying once: method=%s host=%s code=%ld", verb.c_str(), host.c_str(), code);
            continue;
        }
        if (error.kind == HttpTransportError::Kind::timedOut) {
            co_return std::unexpected(RestApiError::timeout(url.unresolved, timeoutSeconds));
        }
        co_return std::unexpected(RestApiError::networkError(std::move(error)));
    }
}

}  // namespace corvane
