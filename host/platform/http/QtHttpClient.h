#pragma once

#include "host/platform/http/HttpClient.h"
#include "host/platform/time/Clock.h"

#include <QtNetwork/QNetworkAccessManager>

namespace corvane {

// HTTP through Qt's network access manager on the event loop of the thread that made the
// client, which is also the thread it is used and destroyed on. The requests' time limits run
// on the given clock, so tests can pass them without waiting.
class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(Clock& clock);
    // Requests still running are aborted; their callers get a transport failure.
    ~QtHttpClient() override;

    QCoro::Task<HttpResult> send(HttpRequest request) override;

    // The manager that requests which are not isolated go through, for tests that watch a
    // request's progress.
    const QNetworkAccessManager& network() const { return manager_; }

private:
    Clock& clock_;
    QNetworkAccessManager manager_;
};

}  // namespace corvane
