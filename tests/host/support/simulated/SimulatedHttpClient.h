#pragma once

#include "host/platform/http/HttpClient.h"

#include <functional>
#include <vector>

namespace corvane {

// HTTP for tests, in memory: records every request and answers it at once from the handler
// (a transport failure when none is set).
class SimulatedHttpClient final : public HttpClient {
public:
    using Handler = std::function<HttpResult(const HttpRequest&)>;

    explicit SimulatedHttpClient(Handler handler = {}) : handler_(std::move(handler)) {}

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    const std::vector<HttpRequest>& requests() const { return requests_; }

    QCoro::Task<HttpResult> send(HttpRequest request) override;

    // Ready-made answers for handlers.
    static HttpResult answer(int status, QByteArray body);
    static HttpResult failure(HttpFailure::Kind kind, std::string description);

private:
    Handler handler_;
    std::vector<HttpRequest> requests_;
};

}  // namespace corvane
