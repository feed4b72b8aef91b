#pragma once

#include "host/platform/http/HttpClient.h"
#include "host/platform/time/Clock.h"

#include <QtNetwork/QNetworkAccessManager>

namespace corvane {

// HTTP through Qt's network access manager on the main thread's event loop. The request's
// time limit runs on the given clock, so tests can pass it without waiting.
class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(Clock& clock);
    // Requests still running are aborted; their callers get a transport failure.
    ~QtHttpClient() override;

    QCoro::Task<HttpResult> send(HttpRequest request) override;

private:
    Clock& clock_;
    QNetworkAccessManager manager_;
};

}  // namespace corvane
