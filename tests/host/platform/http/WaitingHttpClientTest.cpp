/*
 * Checks an HTTP client that sends a request and returns its result directly, blocking the calling
 * thread meanwhile. It is used from a worker thread without a running event loop as well as from
 * the test's own thread. The result is an answer or a failure, and the request's own time-out is
 * what bounds the wait.
 */
#include "host/platform/http/WaitingHttpClient.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/ThreadedFakeHttpServer.h"

#include <gtest/gtest.h>
#include <QtCore/QThread>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::ThreadedFakeHttpServer;

// "/late" answers after a while, "/big" with a large body, "/never" not at all, anything else
// at once.
FakeHttpReply answer(const FakeHttpRequest& request) {
    if (request.path() == "/late") {
        FakeHttpReply reply = FakeHttpReply::text(200, "late");
        // Longer than the short time-outs in the tests, but well within the 10 s that get() sets.
        reply.delay = 1s;
        return reply;
    }
    if (request.path() == "/never") return FakeHttpReply::stalled();
    if (request.path() == "/big") return FakeHttpReply::text(200, QByteArray(100000, 'x'));
    return FakeHttpReply::text(200, "hello " + request.header("x-name"));
}

HttpRequest get(const ThreadedFakeHttpServer& server, const QString& path) {
    HttpRequest request;
    request.url = QUrl(server.baseAddress() + path);
    request.timeout = 10s;
    return request;
}

TEST(WaitingHttpClient, AWorkerThreadWaitsForEachAnswerWithoutTheMainThread) {
    ThreadedFakeHttpServer server(answer);
    std::vector<HttpResult> results;
    // A thread with no event loop running, as a discovery provider's; the main thread blocks
    // meanwhile, so nothing of the exchange can run on it.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // Created inside the worker, so that the client is built, used and destroyed on one
        // thread.
        WaitingHttpClient client;
        HttpRequest greet = get(server, "/greet");
        greet.headers = {{"X-Name", "Ada"}};
        results.push_back(client.send(greet));
        HttpRequest slow = get(server, "/never");
        // This request gets no reply, so it ends at its own limit; the one after it shows that the
        // same client is still usable.
        slow.timeout = 100ms;
        results.push_back(client.send(slow));
        results.push_back(client.send(get(server, "/late")));
    }));
    worker->start();
    // The worker alone writes the results and they are read after it has ended, so they need no
    // lock. The 60 s bound keeps a stuck client from blocking the whole run.
    ASSERT_TRUE(worker->wait(QDeadlineTimer(60s)));

    // Fatal if it fails, because the checks below index into the vector.
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[0]) << results[0].error().description;
    EXPECT_EQ(results[0]->status, 200);
    EXPECT_EQ(results[0]->body, "hello Ada");
    ASSERT_FALSE(results[1]);
    EXPECT_EQ(results[1].error().kind, HttpFailure::Kind::timeout);
    // The client goes on after a request it gave up on.
    ASSERT_TRUE(results[2]) << results[2].error().description;
    EXPECT_EQ(results[2]->body, "late");
}

TEST(WaitingHttpClient, ARequestItGaveUpOnLeavesNoConnectionOpen) {
    ThreadedFakeHttpServer server(answer);
    WaitingHttpClient client;
    HttpRequest never = get(server, "/never");
    never.timeout = 50ms;
    const HttpResult result = client.send(never);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpFailure::Kind::timeout);
    // The client is still alive here, so the connection must have been closed by giving up and not
    // by a destructor.
    EXPECT_TRUE(host_test::waitUntil([&] { return server.openConnectionCount() == 0; }));
    // Zero is allowed, since the 50 ms may pass before the request has arrived.
    EXPECT_LE(server.requests().size(), 1u);
}

TEST(WaitingHttpClient, FailuresAreResults) {
    ThreadedFakeHttpServer server(answer);
    WaitingHttpClient client;

    HttpRequest capped = get(server, "/big");
    // The body has 100,000 bytes, a hundred times the cap.
    capped.maxBodyBytes = 1000;
    const HttpResult tooLarge = client.send(capped);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().kind, HttpFailure::Kind::tooLarge);

    HttpRequest local;
    local.url = QUrl("file:///etc/passwd");
    const HttpResult invalid = client.send(local);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().kind, HttpFailure::Kind::invalidURL);
}

}  // namespace
}  // namespace corvane
