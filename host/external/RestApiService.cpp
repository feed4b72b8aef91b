/*
 * Sends a request over the host's HTTP client and turns the outcome into a RestApiResponse or a
 * RestApiError. execute checks the method, address and headers before anything is sent, then
 * awaits perform, which makes at most two attempts and follows the redirects within each. One
 * deadline spans all of it. An answer that is not a redirect to follow goes through interpret,
 * while a transport failure is retried or reported. Error details from the server pass through
 * redacted, and transport and redirect texts through scrubbed first, so that placeholders stand
 * where resolved values were.
 */
#include "host/external/RestApiService.h"

#include "core/model/GraphemeText.h"
#include "host/external/HttpTransportError.h"
#include "host/external/RestApiRetryPolicy.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include <algorithm>
#include <cctype>
#include <tuple>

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

// A header that would break the request line up (a line break or NUL in it) is refused
// rather than sent.
bool isSafeHeaderText(std::string_view text) {
    // The length is given because the set itself contains a NUL, at which a view made from the
    // plain literal would end.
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

// Splits at status 400: below it the answer becomes a response, from it on an HttpError whose
// detail is the redacted body, cut to 200 characters.
std::expected<RestApiResponse, RestApiError> interpret(HttpResponse response,
                                                       const std::vector<RestApiSecret>& secrets) {
    const auto bodySize = static_cast<std::int64_t>(response.body.size());
    logReceived(response.status, bodySize);
    std::string body = response.body.toStdString();
    // Text that is not valid UTF-8 is dropped whole, but bodySize was taken before and still
    // counts the bytes received. With a status of 400 or more, such a body gives "No error
    // details".
    if (!QByteArrayView(body).isValidUtf8()) body.clear();
    if (response.status >= 400) {
        // The server may echo what it was sent: the secrets go before the detail is cut, so
        // that no part of one is left at the cut.
        const std::string shown = RestApiService::redacted(std::move(body), secrets);
        std::string detail =
            shown.empty() ? "No error details" : std::string(GraphemeText::prefix(shown, maxErrorDetailCharacters));
        // The body is the server's and may echo what it was sent; it is not logged.
        qCCritical(lcRestApiService, "HTTP error %ld", static_cast<long>(response.status));
        return std::unexpected(RestApiError::httpError(response.status, std::move(detail)));
    }
    RestApiResponse result;
    result.statusCode = response.status;
    // A name that occurs twice in exactly the same spelling keeps its last value.
    for (const auto& [name, value] : response.headers) result.headers[name.toStdString()] = value.toStdString();
    result.body = std::move(body);
    result.bodySize = bodySize;
    qCInfo(lcRestApiService, "REST API request succeeded: %ld", static_cast<long>(result.statusCode));
    return result;
}

// "scheme://host[:port]" of an address, the port only when the address names one.
std::string originText(const QUrl& url) {
    if (url.host().isEmpty()) return url.scheme().toLower().toStdString() + "://";
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded).toStdString();
}

// Lets sameOrigin treat an address that names no port like one that names its scheme's usual port:
// https without a port equals https with port 443. Other schemes give -1, Qt's value for no port.
int defaultPort(const QString& scheme) {
    if (scheme == u"http") return 80;
    if (scheme == u"https") return 443;
    return -1;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Headers that give the request's credentials, which a redirect to another origin drops.
bool isCredentialHeader(const QByteArray& name) {
    return name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
           name.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0 ||
           name.compare("Cookie", Qt::CaseInsensitive) == 0;
}

// The request a redirect answer leads to, or why it is not followed. `origin` is the address
// the request was written for.
std::expected<HttpRequest, std::string> redirected(HttpRequest request, const QByteArray& location, int status,
                                                   const QUrl& origin, bool carriesSecrets) {
    // Location may be relative, so it is resolved against the address of the hop that answered,
    // not against the origin: "b" received at path /a/x leads to /a/b.
    const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
    if (!target.isValid()) return std::unexpected("Redirect to an invalid address not followed");
    const QString scheme = target.scheme().toLower();
    const std::string shown = "Redirect to " + originText(target) + " not followed: ";
    if ((scheme != u"http" && scheme != u"https") || target.host().isEmpty())
        return std::unexpected(shown + "only http and https addresses are followed");
    // The scheme is compared with that of the current hop, so a chain that moved from http to
    // https cannot go back either.
    if (request.url.scheme().toLower() == u"https" && scheme == u"http")
        return std::unexpected(shown + "it would leave https for http");
    // The comparison is with the address the request was first written for, not with the previous
    // hop. Credential headers dropped on the way stay dropped even if a later redirect returns to
    // the origin, because the reduced request is the one carried on.
    const bool elsewhere = !sameOrigin(target, origin);
    if (elsewhere && carriesSecrets) {
        return std::unexpected(shown + "the request carries secrets, which are sent only to " + originText(origin));
    }
    if (elsewhere) std::erase_if(request.headers, [](const auto& header) { return isCredentialHeader(header.first); });
    // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST; 307 and 308
    // repeat the request as it was.
    if (status == 303 ? request.method != "GET" : (status <= 302 && request.method == "POST")) {
        // A PUT answered with 303 gets here and loses its body, whereas a PUT answered with 302
        // keeps both method and body.
        request.method = "GET";
        request.body.reset();
    }
    request.url = target;
    return request;
}

// The host that log lines name: the unresolved URL's, or "unknown".
QString shownHost(const RestApiURL& url) {
    const QString host = QUrl(qText(url.unresolved)).host();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

}  // namespace

std::string RestApiService::scrubbed(const std::string& text, const RestApiURL& url) {
    // Equal forms mean that the URL had no placeholder resolved, so there is nothing to hide.
    if (url.resolved == url.unresolved) return text;
    QString result = qText(text);
    const QUrl resolved(qText(url.resolved));
    // The order matters: the whole address comes before the host, since replacing the host first
    // would break up the address and its longer forms would no longer be found. The forms differ
    // in how Qt writes them: partly decoded, fully encoded, and for display without the password.
    const std::pair<QString, QString> replacements[] = {
        {qText(url.resolved), qText(url.unresolved)},
        {resolved.toString(), qText(url.unresolved)},
        {resolved.toString(QUrl::FullyEncoded), qText(url.unresolved)},
        {resolved.toDisplayString(), qText(url.unresolved)},
        {resolved.host(), shownHost(url)},
    };
    for (const auto& [secretForm, shownForm] : replacements) {
        // An empty search text, such as the host of an address without one, would make replace
        // insert the shown form between the characters.
        if (!secretForm.isEmpty()) result.replace(secretForm, shownForm);
    }
    return result.toStdString();
}

bool RestApiService::sendsBody(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH";
}

std::chrono::seconds RestApiService::overallLimit(std::int64_t timeoutSeconds) {
    // A time-out of 10 seconds gives 3 * 10 = 30, raised to the minimum of 60; one of 30 seconds
    // gives 90. Zero and negative time-outs count as 1.
    return std::max(minimumOverallLimit,
                    std::chrono::seconds(overallLimitPerTimeout * std::max<std::int64_t>(timeoutSeconds, 1)));
}

namespace {

// The forms in which a value may come back in a server's text.
std::vector<std::string> encodedForms(const std::string& value) {
    // The forms may repeat one another, as they do for a value of letters and digits only. That
    // does no harm, since equal forms lead to the same placeholder.
    const QByteArray bytes = QByteArray::fromStdString(value);
    std::vector<std::string> forms{value};
    const QByteArray percent = bytes.toPercentEncoding();
    forms.push_back(percent.toStdString());
    std::string lowerHex = percent.toStdString();
    // Escapes may also come with lower-case hex digits: "a/b" becomes "a%2Fb" above and "a%2fb"
    // here. A percent sign in the value is itself encoded as %25, so each '%' found starts an
    // escape and the value's own letters keep their case.
    for (std::size_t at = lowerHex.find('%'); at != std::string::npos; at = lowerHex.find('%', at + 1)) {
        for (std::size_t digit = at + 1; digit <= at + 2 && digit < lowerHex.size(); ++digit)
            lowerHex[digit] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerHex[digit])));
    }
    forms.push_back(lowerHex);
    // As an address's query keeps it.
    forms.push_back(bytes.toPercentEncoding("!$&'()*+,;=:@/?").toStdString());
    // Form encoding writes a space as '+'. Spaces are exempted first and then replaced; a '+' in
    // the value is already %2B by then, so "a b+c" gives "a+b%2Bc".
    QByteArray form = bytes.toPercentEncoding(" ");
    form.replace(' ', '+');
    forms.push_back(form.toStdString());
    std::string json;
    std::string html;
    for (const char c : value) {
        switch (c) {
            case '"':
                json += "\\\"";
                html += "&quot;";
                break;
            case '\\':
                json += "\\\\";
                html += c;
                break;
            case '&':
                json += c;
                html += "&amp;";
                break;
            case '<':
                json += c;
                html += "&lt;";
                break;
            case '>':
                json += c;
                html += "&gt;";
                break;
            case '\'':
                json += c;
                html += "&#39;";
                break;
            default: json += c; html += c;
        }
    }
    forms.push_back(json);
    // JSON allows a slash to be written with a backslash before it, and some encoders do so: "a/b"
    // then appears as "a\/b".
    std::string jsonSlashes;
    for (const char c : json) {
        if (c == '/') jsonSlashes += '\\';
        jsonSlashes += c;
    }
    forms.push_back(jsonSlashes);
    forms.push_back(html);
    forms.push_back(bytes.toBase64().toStdString());
    forms.push_back(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString());
    return forms;
}

}  // namespace

std::string RestApiService::redacted(std::string text, const std::vector<RestApiSecret>& secrets) {
    // Each form points to the placeholder inside `secrets` instead of copying it, so the pointers
    // hold only as long as that vector is alive and unchanged.
    std::vector<std::pair<std::string, const std::string*>> forms;
    for (const RestApiSecret& secret : secrets) {
        // An empty form would match at every place without moving `at` forward, and the loop below
        // would not end.
        if (secret.value.empty()) continue;
        for (std::string& form : encodedForms(secret.value)) forms.emplace_back(std::move(form), &secret.placeholder);
    }
    if (forms.empty() || text.empty()) return text;
    // With the values "abc" and "abcdef", the text "abcdef" must match the longer one, or "def"
    // would be left standing. Ties are ordered by text and placeholder, so the result does not
    // depend on the order of the secrets.
    std::ranges::sort(forms, [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) return a.first.size() > b.first.size();
        return std::tie(a.first, *a.second) < std::tie(b.first, *b.second);
    });
    // One pass, longest form first at each place, so that a placeholder put in is not searched
    // again.
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto found = std::ranges::find_if(
            forms, [&](const auto& form) { return text.compare(at, form.first.size(), form.first) == 0; });
        if (found == forms.end()) {
            result += text[at++];
        } else {
            result += *found->second;
            at += found->first.size();
        }
    }
    return result;
}

QCoro::Task<std::expected<RestApiResponse, RestApiError>> RestApiService::execute(
    std::string method, RestApiURL url, std::optional<std::map<std::string, std::string>> headers,
    std::optional<std::string> body, std::int64_t timeoutSeconds, std::vector<RestApiSecret> secrets) {
    qCInfo(lcRestApiService, "Executing REST API: %s %s", method.c_str(), url.unresolved.c_str());

    const std::string verb = upperCased(method);
    // The check uses the upper-case verb, so "get" passes, while the error quotes the method as it
    // was given.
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
            // One bad field fails the whole request before anything is sent. The message gives the
            // field's name but not its value.
            if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) {
                qCCritical(lcRestApiService, "Invalid header field: %s", name.c_str());
                co_return std::unexpected(RestApiError::requestFailed("Invalid header field: " + name));
            }
            request.headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        qCDebug(lcRestApiService, "Added %ld custom headers", static_cast<long>(headers->size()));
    }
    // A body given with GET or DELETE is left out without an error, and an empty one counts as
    // none.
    if (sendsBody(verb) && body && !body->empty()) {
        request.body = QByteArray::fromStdString(*body);
        qCDebug(lcRestApiService, "Added body (%ld bytes)", static_cast<long>(request.body->size()));
    }
    // Redirects are the service's own: it decides where the request may go.
    request.followRedirects = false;
    request.idleTimeout = std::chrono::seconds(std::max<std::int64_t>(timeoutSeconds, 1));
    request.maxBodyBytes = maxResponseSize;
    request.isolated = true;

    // An entry in `secrets` counts even if its value is empty, and so does a URL changed by
    // resolving. Either one keeps redirects on the request's own origin.
    const bool carriesSecrets = !secrets.empty() || url.resolved != url.unresolved;
    // perform takes `url` and `secrets` by reference. They are parameters of this coroutine, whose
    // frame lives until the awaited task has finished, so the task must not be detached or
    // returned unawaited.
    auto performing = perform(std::move(request), verb, url, timeoutSeconds, carriesSecrets, secrets);
    co_return co_await std::move(performing);
}

QCoro::Task<std::expected<RestApiResponse, RestApiError>> RestApiService::perform(
    HttpRequest request, std::string verb, const RestApiURL& url, std::int64_t timeoutSeconds, bool carriesSecrets,
    const std::vector<RestApiSecret>& secrets) {
    // Scrubbing comes first because it searches for the resolved URL in full, which redaction
    // would already have altered.
    const auto shown = [&](const std::string& text) { return redacted(scrubbed(text, url), secrets); };
    const std::chrono::seconds limit = overallLimit(timeoutSeconds);
    // The deadline is set once, before the first attempt, so neither a retry nor a redirect gains
    // time. The monotonic clock keeps it unaffected by changes to the system time.
    const Clock::MonotonicTime deadline = clock_.monotonicNow() + limit;
    const auto overallTimeout = [&] {
        qCCritical(lcRestApiService, "Request ended at its overall limit of %ld seconds: method=%s host=%s",
                   static_cast<long>(limit.count()), verb.c_str(), shownHost(url).toStdString().c_str());
        return std::unexpected(
            RestApiError::timeout(url.unresolved, limit.count(), RestApiError::Timeout::Limit::overall));
    };
    const std::string host = shownHost(url).toStdString();
    std::int64_t idleTimeouts = 0;
    for (long attempt = 1;; ++attempt) {
        // Redirects rewrite the hop's address, method and headers, so an attempt starts from a
        // copy of the untouched request. A retry therefore goes back to the first address and
        // counts its redirects from zero.
        HttpRequest hop = request;
        int redirects = 0;
        HttpFailure failed;
        for (;;) {
            // Rounding up turns a last 0.4 ms into 1 ms, so a hop is not sent with a zero time-out
            // while time is left. If earlier hops used 12 of 60 seconds, this one gets 48.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_.monotonicNow());
            if (remaining <= std::chrono::milliseconds::zero()) co_return overallTimeout();
            hop.timeout = remaining;
            auto sending = http_.send(hop);
            HttpResult outcome = co_await std::move(sending);
            if (!outcome) {
                failed = std::move(outcome.error());
                break;
            }
            const QByteArray location = outcome->header("Location");
            // A redirect status without a Location ends here too and, being below 400, counts as a
            // successful response.
            if (!isRedirect(outcome->status) || location.isEmpty()) co_return interpret(std::move(*outcome), secrets);
            // The count goes up before the test, so 20 redirects are followed and the 21st fails
            // the request.
            if (++redirects > maxRedirects) {
                qCCritical(lcRestApiService, "Too many redirects: method=%s host=%s", verb.c_str(), host.c_str());
                co_return std::unexpected(
                    RestApiError::requestFailed("Too many redirects (more than " + std::to_string(maxRedirects) + ")"));
            }
            // `hop` is moved from here and holds a usable request again only after the assignment
            // below. The origin passed is the first address, whichever hop answered.
            auto next = redirected(std::move(hop), location, outcome->status, request.url, carriesSecrets);
            if (!next) {
                const std::string reason = shown(next.error());
                qCCritical(lcRestApiService, "%s", reason.c_str());
                co_return std::unexpected(RestApiError::requestFailed(reason));
            }
            hop = std::move(*next);
            qCInfo(lcRestApiService, "Following redirect %ld to %s", static_cast<long>(outcome->status),
                   shown(originText(hop.url)).c_str());
        }
        // An oversized answer and the end of the overall limit are final; neither reaches the
        // retry below.
        if (failed.kind == HttpFailure::Kind::tooLarge) co_return tooLarge(failed);
        if (failed.kind == HttpFailure::Kind::timeout && !failed.idle) co_return overallTimeout();

        HttpTransportError error = HttpTransportError::from(failed);
        // The description is cleaned before its first use, as it goes both to the log and into the
        // returned NetworkError.
        error.description = shown(error.description);
        if (error.kind == HttpTransportError::Kind::timedOut) ++idleTimeouts;
        const long code = failed.networkError;
        qCCritical(lcRestApiService, "Transport failure: domain=%s code=%ld method=%s host=%s attempt=%ld detail=%s",
                   transportDomain, code, verb.c_str(), host.c_str(), attempt, error.description.c_str());
        // Only the first attempt can continue the loop, so there are at most two. The retry gets
        // no fresh limit: the deadline is tested again before it is sent.
        if (attempt == 1 && RestApiRetryPolicy::shouldRetry(verb, error.kind)) {
            qCCritical(lcRestApiService, "Retrying once: method=%s host=%s code=%ld", verb.c_str(), host.c_str(), code);
            continue;
        }
        if (error.kind == HttpTransportError::Kind::timedOut) {
            // Reports the silent time in all: with a time-out of 30 seconds, two silent attempts
            // give 60, while a lost connection followed by one silent attempt gives 30.
            co_return std::unexpected(RestApiError::timeout(url.unresolved, timeoutSeconds * idleTimeouts));
        }
        co_return std::unexpected(RestApiError::networkError(std::move(error)));
    }
}

}  // namespace corvane
