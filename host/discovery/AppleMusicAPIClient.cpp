/*
 * Turns a collection path or a continuation link into a GET request, waits for the reply and
 * decodes its JSON into a page. The two public fetches only build and check the address; the
 * shared fetch() adds the token headers, bounds the time and handles each kind of failure. A
 * caller can't tell a failure from an empty collection, since both give a page with no resources
 * and no link. Transport errors, reply bodies and decoding errors pass through withoutTokens()
 * before they are logged.
 */
#include "host/discovery/AppleMusicAPIClient.h"

#include "host/discovery/ProviderJSON.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrlQuery>

#include <algorithm>

namespace corvane {

namespace {

// Errors are logged at Qt's critical level.
Q_LOGGING_CATEGORY(lcAppleMusicAPIClient, "corvane.AppleProvider")

constexpr qsizetype loggedBodyBytes = 200;

// A limit of 0 or -5 becomes 1; no upper bound is applied here.
QString limitText(std::int64_t limit) { return QString::number(std::max<std::int64_t>(limit, 1)); }

// Lets isConfiguredOrigin() treat an https address without a port as equal to one that names port
// 443.
int defaultPort(const QUrl& url) { return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80; }

// The base address as text to which a path is appended: no trailing slash.
QString baseText(const QUrl& base) { return base.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash); }

}  // namespace

AppleMusicAPIClient::AppleMusicAPIClient(QUrl baseAddress, AppleMusicCredentials credentials,
                                         std::chrono::milliseconds waitLimit, std::chrono::milliseconds requestTimeout)
    : baseAddress_(std::move(baseAddress)),
      credentials_(std::move(credentials)),
      waitLimit_(waitLimit),
      requestTimeout_(requestTimeout) {}

AppleMusicAPIClient::Page AppleMusicAPIClient::fetchCollection(const std::string& path, std::int64_t limit) {
    QUrl url(baseText(baseAddress_) + QString::fromStdString(path), QUrl::StrictMode);
    if (!url.isValid()) {
        qCCritical(lcAppleMusicAPIClient, "Apple provider invalid API path: %s", path.c_str());
        return {};
    }
    url.setQuery(QStringLiteral("limit=") + limitText(limit));
    if (!url.isValid()) {
        qCCritical(lcAppleMusicAPIClient, "Apple provider failed to build API URL from path: %s", path.c_str());
        return {};
    }
    return fetch(url);
}

AppleMusicAPIClient::Page AppleMusicAPIClient::fetchNextPage(const std::string& cursor, std::int64_t limit) {
    const QString link = QString::fromStdString(cursor);
    QUrl url(link, QUrl::StrictMode);
    // A link such as "/v1/me/library/albums?offset=20" parses as a valid relative address, so it
    // is the missing scheme that sends it to the base address.
    if (!url.isValid() || url.scheme().isEmpty()) {
        url = QUrl(baseText(baseAddress_) + (link.startsWith(u'/') ? link : u'/' + link), QUrl::StrictMode);
    }
    // The tokens go to the configured API alone: a link elsewhere is no usable cursor.
    if (!url.isValid() || !isConfiguredOrigin(url)) {
        qCCritical(lcAppleMusicAPIClient, "Apple provider invalid pagination cursor");
        return {};
    }
    // A limit already in the link wins over the caller's. Otherwise "offset=20" with a limit of 20
    // becomes "offset=20&limit=20"; the query is read in encoded form so that its escapes survive
    // being set again.
    if (!QUrlQuery(url).hasQueryItem(QStringLiteral("limit"))) {
        const QString query = url.query(QUrl::FullyEncoded);
        url.setQuery((query.isEmpty() ? QString() : query + u'&') + QStringLiteral("limit=") + limitText(limit),
                     QUrl::StrictMode);
    }
    return fetch(url);
}

AppleMusicAPIClient::Page AppleMusicAPIClient::fetch(const QUrl& url) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = {{"Accept", "application/json"},
                       {"Authorization", "Bearer " + QByteArray::fromStdString(credentials_.developerToken)},
                       {"Music-User-Token", QByteArray::fromStdString(credentials_.userToken)}};
    // The caller's wait bounds the request too; whichever is shorter ends it.
    const bool waitIsShorter = waitLimit_ <= requestTimeout_;
    request.timeout = std::min(waitLimit_, requestTimeout_);
    request.followRedirects = false;

    const HttpResult result = http_.send(std::move(request));
    // With a wait of 25 s and a request timeout of 20 s, the request ends after 20 s,
    // waitIsShorter is false and the timeout is logged below as a failed request. Equal limits
    // count as the caller's wait.
    if (!result && result.error().kind == HttpFailure::Kind::timeout && waitIsShorter) {
        qCCritical(lcAppleMusicAPIClient, "Apple provider request timed out");
        return {};
    }
    if (!result) {
        qCCritical(lcAppleMusicAPIClient, "Apple provider request failed: %s",
                   withoutTokens(result.error().description).c_str());
        return {};
    }
    const HttpResponse& response = *result;
    if (response.status < 200 || response.status > 299) {
        // The cut may fall inside a multi-byte character; the text is then not valid UTF-8 and the
        // status is logged with an empty body.
        const QByteArray start = response.body.left(loggedBodyBytes);
        const std::string body = QByteArrayView(start).isValidUtf8() ? start.toStdString() : std::string();
        qCCritical(lcAppleMusicAPIClient, "Apple provider API failed (%ld): %s", static_cast<long>(response.status),
                   withoutTokens(body).c_str());
        return {};
    }
    auto collection = ProviderJSON::decode<AppleMusicCollectionResponse>(
        std::string_view(response.body.constData(), static_cast<std::size_t>(response.body.size())));
    if (!collection) {
        qCCritical(lcAppleMusicAPIClient, "Apple provider failed to decode API response: %s",
                   withoutTokens(collection.error().describe()).c_str());
        return {};
    }
    return Page{std::move(collection->data), std::move(collection->next)};
}

bool AppleMusicAPIClient::isConfiguredOrigin(const QUrl& url) const {
    return url.scheme().compare(baseAddress_.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(baseAddress_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort(url)) == baseAddress_.port(defaultPort(baseAddress_));
}

std::string AppleMusicAPIClient::withoutTokens(std::string text) const {
    constexpr std::string_view blank = "<redacted>";
    for (const std::string& token : {credentials_.developerToken, credentials_.userToken}) {
        // An empty token would match at every position, and each replacement would lengthen the
        // text, so the loop below would never end.
        if (token.empty()) continue;
        // The search resumes after the inserted blank, so a token that happens to occur inside the
        // blank isn't matched again.
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + blank.size())) {
            text.replace(at, token.size(), blank);
        }
    }
    return text;
}

}  // namespace corvane
