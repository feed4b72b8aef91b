/*
 * Sends the HTTP request a button describes. The address is checked, then the placeholders in
 * address, headers and body are resolved, their values are gathered for the service, and the
 * request is awaited. A failure in any step before the sending ends the press with an error, so no
 * request goes out half resolved. Service errors are translated at the end, so callers see only
 * InjectionError.
 */
#include "host/actions/RestApiAction.h"

#include "host/actions/TextInjectionLog.h"
#include "host/external/RestApiError.h"
#include "host/external/RestApiService.h"
#include "host/external/SecretResolver.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>
#include <set>

namespace corvane {

namespace {

// Placeholders ("$secret{…}") are allowed as they stand; blanks and control characters are not.
bool parsesAsURL(const std::string& text) {
    // The parameter is an unsigned char so that UTF-8 bytes above 0x7f do not turn negative and
    // count as control characters. The check comes before QUrl, whose tolerant mode corrects some
    // mistakes, such as blanks, instead of refusing them.
    if (std::ranges::any_of(text, [](unsigned char c) { return c <= ' ' || c == 0x7f; })) return false;
    return QUrl(QString::fromStdString(text), QUrl::TolerantMode).isValid();
}

InjectionError injectionError(const RestApiError& error, const std::string& buttonId) {
    // Visitor with one overload for each kind of service error; std::visit needs a match for every
    // alternative, so a new kind without one does not compile.
    struct Map {
        const std::string& buttonId;
        InjectionError operator()(const RestApiError::InvalidURL& c) const {
            return InjectionError::invalidHTTPURL(buttonId, c.url);
        }
        InjectionError operator()(const RestApiError::RequestFailed& c) const {
            return InjectionError::restApiRequestFailed(c.message);
        }
        InjectionError operator()(const RestApiError::NetworkError& c) const {
            return InjectionError::restApiNetworkError(c.error.description);
        }
        InjectionError operator()(const RestApiError::Timeout& c) const {
            return InjectionError::restApiTimeout(c.url, c.seconds);
        }
        InjectionError operator()(const RestApiError::HttpError& c) const {
            return InjectionError::restApiHTTPError(c.status, c.detail);
        }
        InjectionError operator()(const RestApiError::ResponseTooLarge& c) const {
            return InjectionError::restApiResponseTooLarge(c.size);
        }
        InjectionError operator()(const RestApiError::InvalidHTTPMethod& c) const {
            // An invalid method is reported as a failed request, with the method named in the
            // message.
            return InjectionError::restApiRequestFailed("Invalid HTTP method: " + c.method);
        }
    };
    return std::visit(Map{buttonId}, error.value);
}

// The placeholders written in `text`, as they are written.
void collectPlaceholders(const std::string& text, std::set<std::string>& placeholders) {
    // Names in $secret may hold dots and hyphens, names in $env may not: "$secret{api.key}" is
    // found, "$env{api.key}" is not. An empty name matches neither form.
    static const QRegularExpression pattern(QStringLiteral(R"(\$secret\{[a-zA-Z0-9_.\-]+\}|\$env\{[a-zA-Z0-9_]+\})"));
    for (const QRegularExpressionMatch& match : pattern.globalMatch(QString::fromStdString(text)))
        placeholders.insert(match.captured().toStdString());
}

// Shared by every resolving step, so each such failure is logged and reported with the same
// description.
InjectionError unresolved(const SecretResolutionError& error) {
    const std::string description = error.describe();
    qCCritical(lcTextInjection, "Secret resolution failed: %s", description.c_str());
    return InjectionError::unresolvedSecret(description);
}

}  // namespace

QCoro::Task<ActionOutcome> RestApiAction::executeRestApi(ButtonConfig button) {
    // An absent address and an empty one are refused alike.
    if (!button.httpURL || button.httpURL->empty())
        co_return std::unexpected(InjectionError::missingHTTPURL(button.id));
    const std::string rawURL = *button.httpURL;
    // The address is checked as written, before resolving, so this error carries the placeholders
    // and not their values.
    if (!parsesAsURL(rawURL)) co_return std::unexpected(InjectionError::invalidHTTPURL(button.id, rawURL));

    auto url = secrets_.resolve(rawURL);
    if (!url) co_return std::unexpected(unresolved(url.error()));
    auto headers = secrets_.resolveHeaders(button.httpHeaders);
    if (!headers) co_return std::unexpected(unresolved(headers.error()));
    // Stays absent when the button has no body, which keeps that case apart from an empty body.
    std::optional<std::string> body;
    if (button.httpBody) {
        auto resolvedBody = secrets_.resolve(*button.httpBody);
        if (!resolvedBody) co_return std::unexpected(unresolved(resolvedBody.error()));
        body = std::move(*resolvedBody);
    }

    // The values the placeholders stand for in what is sent, so that the service keeps them
    // at the request's own address and out of every text it makes from the answer.
    const std::string method = button.resolvedHTTPMethod();
    // A set, so a placeholder used in both address and headers is resolved and handed over once.
    std::set<std::string> placeholders;
    collectPlaceholders(rawURL, placeholders);
    if (button.httpHeaders) {
        // Header values are searched; header names are not.
        for (const auto& [name, value] : *button.httpHeaders) collectPlaceholders(value, placeholders);
    }
    // A body that the method does not send adds nothing here, though it was resolved above and can
    // still fail the press.
    if (button.httpBody && RestApiService::sendsBody(method)) collectPlaceholders(*button.httpBody, placeholders);
    std::vector<RestApiSecret> secrets;
    for (const std::string& placeholder : placeholders) {
        // Each collected entry keeps its dollar sign and braces, so the resolver can take it as a
        // text of its own and answer with just the value.
        auto value = secrets_.resolve(placeholder);
        if (!value) co_return std::unexpected(unresolved(value.error()));
        secrets.push_back({placeholder, std::move(*value)});
    }

    // Arguments and task named first: GCC 12 destroys temporaries made inside a co_await
    // expression twice.
    RestApiURL target{std::move(*url), rawURL};
    // The service gets the resolved address together with the address as written. The moved-from
    // locals must not be read after this call.
    auto request = service_.execute(method, std::move(target), std::move(*headers), std::move(body),
                                    button.resolvedTimeoutSeconds(), std::move(secrets));
    const auto response = co_await std::move(request);
    if (!response) {
        qCCritical(lcTextInjection, "REST API failed: %s", response.error().describe().c_str());
        co_return std::unexpected(injectionError(response.error(), button.id));
    }
    // Logs the status and the size of the answer, not its text.
    qCInfo(lcTextInjection, "REST API succeeded: %d (%lld bytes)", response->statusCode,
           static_cast<long long>(response->bodySize));
    co_return ActionOutcome{};
}

}  // namespace corvane
