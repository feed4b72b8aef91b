#pragma once

#include "host/platform/http/HttpClient.h"

#include <QtCore/QThread>

#include <chrono>
#include <optional>

namespace corvane {

// HTTP for callers that must block until the answer (a synchronous discovery provider on the
// main thread): each request runs on a worker thread of the client's own, and the caller
// waits on it without running an event loop, at most a given time.
//
// Redirects are not followed (a redirect is the answer, so headers reach only the address
// asked), no cookies are kept and nothing is cached. The request's `timeout` bounds the whole
// exchange on the worker; `maxBodyBytes` is honoured as by HttpClient.
class BlockingHttpClient {
public:
    BlockingHttpClient();
    // Requests still running are aborted; nothing they deliver reaches anyone.
    ~BlockingHttpClient();
    BlockingHttpClient(const BlockingHttpClient&) = delete;
    BlockingHttpClient& operator=(const BlockingHttpClient&) = delete;

    // The answer or failure of `request`; absent when none came within `waitLimit`. The request
    // is then aborted, and whatever it still delivers is dropped.
    std::optional<HttpResult> send(const HttpRequest& request, std::chrono::milliseconds waitLimit);

private:
    class Worker;

    QThread thread_;
    // Lives on `thread_`, which deletes it when it ends.
    Worker* worker_;
};

}  // namespace corvane
