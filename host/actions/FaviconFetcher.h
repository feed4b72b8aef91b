#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace corvane {

class Clock;
class HttpClient;

struct FaviconSettings {
    static constexpr const char* serviceAddressKey = "faviconServiceAddress";

    // The favicon service's address up to the site's host: it answers a GET with the query
    // items "domain" (the host) and "sz" (the size) with the icon's bytes. Empty: no favicons.
    QString serviceAddress = QStringLiteral("https://www.google.com/s2/favicons?domain=");

    // The address the user set, the default one when none is set.
    static FaviconSettings fromSettings(const QSettings& settings);
};

// Fetches one favicon per site for a listing of browser tabs, a few at a time: at most
// `maxConcurrentRequests` requests under way, each ending within `requestTimeLimit`, and none
// started or waited for once `listingTimeLimit` has passed since the first.
class FaviconFetcher {
public:
    static constexpr std::size_t maxConcurrentRequests = 6;
    static constexpr std::chrono::milliseconds requestTimeLimit{std::chrono::seconds{5}};
    static constexpr std::chrono::milliseconds listingTimeLimit{std::chrono::seconds{10}};

    FaviconFetcher(HttpClient& http, Clock& clock, FaviconSettings settings)
        : http_(http), clock_(clock), settings_(std::move(settings)) {}

    // Host → base64 of its favicon, for the hosts that got one.
    QCoro::Task<std::map<std::string, std::string>> fetchFavicons(std::vector<std::string> hosts);

    // The service's address with the host (URL-encoded) and the size 64; absent when no valid
    // address can be formed.
    std::optional<QUrl> requestAddress(const std::string& host) const;

private:
    struct Batch;
    QCoro::Task<void> fetchInTurn(Batch& batch);
    QCoro::Task<std::optional<std::string>> fetchFavicon(std::string host, std::chrono::milliseconds timeLimit);

    HttpClient& http_;
    Clock& clock_;
    FaviconSettings settings_;
};

}  // namespace corvane
