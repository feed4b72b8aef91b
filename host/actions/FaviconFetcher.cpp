/*
 * Gathers base64 favicons for a list of hosts by running several coroutines, called lanes, over
 * one shared batch. Each lane takes the next host, builds its request address, sends the request
 * and stores the answer, so a slow host holds up only its own lane. A host whose request fails is
 * simply left out of the result.
 */
#include "host/actions/FaviconFetcher.h"

#include "host/actions/BrowserTabLog.h"
#include "host/platform/http/HttpClient.h"
#include "host/platform/time/Clock.h"

#include <QtCore/QSettings>

#include <algorithm>

namespace corvane {

// Lives in the frame of fetchFavicons; the lanes share it by reference.
struct FaviconFetcher::Batch {
    std::vector<std::string> hosts;
    std::size_t next = 0;
    Clock::MonotonicTime deadline;
    std::map<std::string, std::string> favicons;
};

FaviconSettings FaviconSettings::fromSettings(const QSettings& settings) {
    FaviconSettings loaded;
    const QString key = QLatin1String(serviceAddressKey);
    if (settings.contains(key)) loaded.serviceAddress = settings.value(key).toString().trimmed();
    return loaded;
}

std::optional<QUrl> FaviconFetcher::requestAddress(const std::string& host) const {
    // Encoding keeps reserved characters of the host out of the query's structure: a:80 becomes
    // a%3A80.
    const QByteArray encodedHost = QUrl::toPercentEncoding(QString::fromStdString(host));
    const QUrl address(settings_.serviceAddress + QString::fromLatin1(encodedHost) + QStringLiteral("&sz=64"),
                       QUrl::StrictMode);
    // An empty service address leaves text without a scheme, so it is refused here and no request
    // is sent.
    const QString scheme = address.scheme();
    if (host.empty() || !address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return std::nullopt;
    }
    return address;
}

QCoro::Task<std::map<std::string, std::string>> FaviconFetcher::fetchFavicons(std::vector<std::string> hosts) {
    Batch batch{std::move(hosts), 0, clock_.monotonicNow() + listingTimeLimit, {}};
    std::vector<QCoro::Task<void>> lanes;
    const std::size_t laneCount = std::min(maxConcurrentRequests, batch.hosts.size());
    for (std::size_t lane = 0; lane < laneCount; ++lane) lanes.push_back(fetchInTurn(batch));
    // Every lane must end before this frame gives up the batch they refer to.
    for (auto& lane : lanes) co_await lane;
    co_return std::move(batch.favicons);
}

// One lane: takes the next host whose turn it is until none is left or the listing's time is up.
QCoro::Task<void> FaviconFetcher::fetchInTurn(Batch& batch) {
    while (batch.next < batch.hosts.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(batch.deadline - clock_.monotonicNow());
        if (left <= std::chrono::milliseconds::zero()) co_return;
        // Nothing suspends between the check of next and this increment, so lanes sharing a thread
        // never take the same host.
        const std::string host = batch.hosts[batch.next++];
        // With 8 s left the request gets 5 s; with 3 s left it gets 3 s.
        auto favicon = co_await fetchFavicon(host, std::min(requestTimeLimit, left));
        if (favicon) batch.favicons.emplace(host, std::move(*favicon));
    }
}

QCoro::Task<std::optional<std::string>> FaviconFetcher::fetchFavicon(std::string host,
                                                                     std::chrono::milliseconds timeLimit) {
    const auto address = requestAddress(host);
    if (!address) co_return std::nullopt;
    HttpRequest request;
    request.url = *address;
    request.timeout = timeLimit;
    const HttpResult answer = co_await http_.send(std::move(request));
    if (!answer) {
        qCDebug(lcBrowserTabService, "Failed to fetch favicon for %s: %s", host.c_str(),
                answer.error().description.c_str());
        co_return std::nullopt;
    }
    if (answer->status != 200 || answer->body.isEmpty()) co_return std::nullopt;
    co_return answer->body.toBase64().toStdString();
}

}  // namespace corvane
