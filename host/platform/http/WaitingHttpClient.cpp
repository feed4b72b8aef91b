/*
 * Turns the asynchronous send into a blocking call through QCoro's waitFor.
 */
#include "host/platform/http/WaitingHttpClient.h"

namespace corvane {

HttpResult WaitingHttpClient::send(HttpRequest request) { return QCoro::waitFor(client_.send(std::move(request))); }

}  // namespace corvane
