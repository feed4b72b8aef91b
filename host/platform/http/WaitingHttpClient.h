#pragma once

#include "host/platform/http/QtHttpClient.h"
#include "host/platform/time/SystemClock.h"

namespace corvane {

// HTTP for code that must have the answer before it goes on and runs on a thread of its own (a
// discovery provider on its worker): the host's one client, made on the calling thread with
// the real clock, and a local event loop on that thread that runs until each answer arrives.
// Made, used and destroyed on one thread, never the main thread, whose services must not run
// inside another's wait.
class WaitingHttpClient {
public:
    WaitingHttpClient() = default;
    WaitingHttpClient(const WaitingHttpClient&) = delete;
    WaitingHttpClient& operator=(const WaitingHttpClient&) = delete;

    // The answer or failure of `request`, within the request's own time limits.
    HttpResult send(HttpRequest request);

private:
    SystemClock clock_;
    QtHttpClient client_{clock_};
};

}  // namespace corvane
