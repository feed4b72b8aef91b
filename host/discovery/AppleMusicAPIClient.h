#pragma once

#include "host/discovery/AppleMusicRecords.h"
#include "host/platform/http/WaitingHttpClient.h"

#include <QtCore/QUrl>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What the music API needs to read the user's library. The tokens are bearer secrets: they
// are sent in headers, only to the configured API origin, and never logged.
struct AppleMusicCredentials {
    std::string developerToken;
    std::string userToken;
    // Lower case, never empty.
    std::string storefront;
};

// Reads pages of the user's library collections from the music API, one request at a time,
// each waited for on the calling thread (the provider's worker), which also makes, uses and
// destroys the client. Redirects are not followed, so the tokens reach only the address
// asked. Every failure is logged (category "AppleProvider") and gives an empty page.
class AppleMusicAPIClient {
public:
    struct Page {
        std::vector<AppleMusicResource> resources;
        // The API's link to the following page.
        std::optional<std::string> next;
    };

    // `baseAddress` is the API's scheme, host and port (and path prefix, if any); requests
    // go only there. Each request may take `requestTimeout`, and the caller waits at most
    // `waitLimit` for it.
    AppleMusicAPIClient(QUrl baseAddress, AppleMusicCredentials credentials, std::chrono::milliseconds waitLimit,
                        std::chrono::milliseconds requestTimeout);

    // The first page of the collection at `path` ("/v1/me/library/playlists"), `limit` items
    // (at least one).
    Page fetchCollection(const std::string& path, std::int64_t limit);

    // The page a `next` link names: a path under the base address, or an absolute address of
    // the same origin (anything else is refused unsent). `limit` is added when the link has
    // none.
    Page fetchNextPage(const std::string& cursor, std::int64_t limit);

private:
    Page fetch(const QUrl& url);
    bool isConfiguredOrigin(const QUrl& url) const;
    // `text` with the tokens blanked out, for log lines that carry outside text.
    std::string withoutTokens(std::string text) const;

    WaitingHttpClient http_;
    QUrl baseAddress_;
    AppleMusicCredentials credentials_;
    std::chrono::milliseconds waitLimit_;
    std::chrono::milliseconds requestTimeout_;
};

}  // namespace corvane
