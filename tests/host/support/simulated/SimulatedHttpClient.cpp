/*
 * Answers HTTP requests from the test's handler within the send itself, with no network involved.
 */
#include "tests/host/support/simulated/SimulatedHttpClient.h"

namespace corvane {

QCoro::Task<HttpResult> SimulatedHttpClient::send(HttpRequest request) {
    // Logged before the handler check, so requests that get the default transport failure can be
    // inspected too.
    requests_.push_back(request);
    if (!handler_) co_return failure(HttpFailure::Kind::transport, "No answer is simulated for this request.");
    co_return handler_(request);
}

HttpResult SimulatedHttpClient::answer(int status, QByteArray body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

HttpResult SimulatedHttpClient::failure(HttpFailure::Kind kind, std::string description) {
    return std::unexpected(HttpFailure{kind, std::move(description)});
}

}  // namespace corvane
