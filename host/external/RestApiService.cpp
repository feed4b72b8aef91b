#include "host/external/RestApiService.h"

#include "host/external/HttpExchange.h"
#include "host/external/RestApiRetryPolicy.h"
#include "host/external/UnicodeText.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(logCategory, "corvane.RestApiService")

constexpr std::size_t maxErrorDetailCharacters = 200;

std::string upperCased(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool sendsBody(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

// A header that would break the request line up (a line break or NUL in it) is refused
// rather than sent.
bool isSafeHeaderText(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The body of a request whose method is not idempotent. Qt sends a request again by itself
// when its connection closes before an answer, which for POST or PATCH would repeat the
// request's effect. Qt must rewind the body to send it again, so this body refuses to rewind
// (and the request fails as a lost connection instead) until a response has arrived; a
// redirect, which is a response, still sends the body on as it should.
class SendOnceBody final : public QIODevice {
public:
    SendOnceBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) { open(ReadOnly); }

    void setReply(const QNetworkReply* reply) { reply_ = reply; }
    qint64 size() const override { return bytes_.size(); }
    bool reset() override {
        const bool answered = reply_ && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        return answered && QIODevice::reset();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, bytes_.size() - pos());
        if (count <= 0) return 0;
        std::memcpy(data, bytes_.constData() + pos(), static_cast<std::size_t>(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    const QNetworkReply* reply_ = nullptr;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

std::expected<RestApiResponse, RestApiError> interpret(HttpOutcome::Response response) {
    qCInfo(logCategory, "Received response: %ld (%ld bytes)", static_cast<long>(response.statusCode),
           static_cast<long>(response.bodySize));
    if (response.bodyTooLarge) {
        qCCritical(logCategory, "Response too large: %ld bytes", static_cast<long>(response.bodySize));
        return std::unexpected(RestApiError::responseTooLarge(response.bodySize));
    }
    std::string body = response.body.toStdString();
    if (!UnicodeText::isValidUTF8(body)) body.clear();
    if (response.statusCode >= 400) {
        std::string detail = body.empty() ? "No error details" : UnicodeText::prefix(body, maxErrorDetailCharacters);
        // The body is the server's and may echo what it was sent; it is not logged.
        qCCritical(logCategory, "HTTP error %ld", static_cast<long>(response.statusCode));
        return std::unexpected(RestApiError::httpError(response.statusCode, std::move(detail)));
    }
    RestApiResponse result;
    result.statusCode = response.statusCode;
    for (auto& [name, value] : response.headers) result.headers[std::move(name)] = std::move(value);
    result.body = std::move(body);
    result.bodySize = response.bodySize;
    qCInfo(logCategory, "REST API request succeeded: %ld", static_cast<long>(result.statusCode));
    return result;
}

QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const std::string& verb,
                    const std::optional<QByteArray>& payload) {
    const QByteArray method = QByteArray::fromStdString(verb);
    if (!RestApiRetryPolicy::isIdempotent(verb)) {
        auto* body = new SendOnceBody(payload.value_or(QByteArray()), &network);
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        body->setReply(reply);
        return reply;
    }
    return payload ? network.sendCustomRequest(request, method, *payload) : network.sendCustomRequest(request, method);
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
    qCInfo(logCategory, "Executing REST API: %s %s", method.c_str(), url.unresolved.c_str());

    const std::string verb = upperCased(method);
    if (std::ranges::find(allowedMethods, verb) == allowedMethods.end()) {
        qCCritical(logCategory, "Invalid HTTP method: %s", method.c_str());
        co_return std::unexpected(RestApiError::invalidHTTPMethod(method));
    }

    const QUrl target(qText(url.resolved));
    if (!target.isValid()) {
        qCCritical(logCategory, "Invalid URL: %s", url.unresolved.c_str());
        co_return std::unexpected(RestApiError::invalidURL(url.unresolved));
    }
    if (const QString scheme = target.scheme().toLower(); scheme != u"http" && scheme != u"https") {
        qCCritical(logCategory, "Invalid URL scheme (expected http/https): %s", url.unresolved.c_str());
        co_return std::unexpected(RestApiError::invalidURL(url.unresolved));
    }

    QNetworkRequest request(target);
    if (headers) {
        for (const auto& [name, value] : *headers) {
            if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) {
                qCCritical(logCategory, "Invalid header field: %s", name.c_str());
                co_return std::unexpected(RestApiError::requestFailed("Invalid header field: " + name));
            }
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        qCDebug(logCategory, "Added %ld custom headers", static_cast<long>(headers->size()));
    }
    std::optional<QByteArray> payload;
    if (sendsBody(verb) && body && !body->empty()) {
        payload = QByteArray::fromStdString(*body);
        qCDebug(logCategory, "Added body (%ld bytes)", static_cast<long>(payload->size()));
    }

    const std::string host = shownHost(url).toStdString();
    const HttpLimits limits{std::chrono::seconds(std::max<std::int64_t>(timeoutSeconds, 1)), HttpLimits::Timeout::idle,
                            maxResponseSize};

    for (long attempt = 1;; ++attempt) {
        const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
        QNetworkReply* reply = send(*network, request, verb, payload);
        HttpOutcome outcome = co_await awaitHttpReply(reply, clock_, limits);
        if (outcome.response) co_return interpret(std::move(*outcome.response));

        TransportError error = std::move(*outcome.failure);
        error.description = scrubbed(error.description, url);
        qCCritical(logCategory, "Transport failure: domain=%s code=%ld method=%s host=%s attempt=%ld detail=%s",
                   error.domain.c_str(), static_cast<long>(error.code), verb.c_str(), host.c_str(), attempt,
                   error.description.c_str());
        if (attempt == 1 && RestApiRetryPolicy::shouldRetry(verb, error.kind)) {
            qCCritical(logCategory, "Retrying once: method=%s host=%s code=%ld", verb.c_str(), host.c_str(),
                       static_cast<long>(error.code));
            continue;
        }
        if (error.kind == TransportError::Kind::timedOut) {
            co_return std::unexpected(RestApiError::timeout(url.unresolved, timeoutSeconds));
        }
        co_return std::unexpected(RestApiError::networkError(std::move(error)));
    }
}

}  // namespace corvane
