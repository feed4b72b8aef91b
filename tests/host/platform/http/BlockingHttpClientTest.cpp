/*
 * Checks an HTTP client whose send blocks the calling thread for at most a given wait. The result
 * has two layers: an empty optional when the wait ran out, otherwise an answer or a failure. The
 * tests set the wait, the request's own time-out and the server's delay against each other to tell
 * these outcomes apart.
 */
#include "host/platform/http/BlockingHttpClient.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/ThreadedFakeHttpServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::ThreadedFakeHttpServer;

// "/late" answers after a while, "/big" with a large body, anything else at once.
FakeHttpReply answer(const FakeHttpRequest& request) {
    // The one-second delay lies well above the short limits the tests set and well below their 10
    // s waits.
    if (request.path() == "/late") {
        FakeHttpReply reply = FakeHttpReply::text(200, "late");
        reply.delay = 1s;
        return reply;
    }
    if (request.path() == "/big") return FakeHttpReply::text(200, QByteArray(100000, 'x'));
    return FakeHttpReply::text(200, "hello " + request.header("x-name"));
}

HttpRequest get(const ThreadedFakeHttpServer& server, const QString& path) {
    HttpRequest request;
    request.url = QUrl(server.baseAddress() + path);
    return request;
}

TEST(BlockingHttpClient, TheCallerWaitsForTheAnswer) {
    ThreadedFakeHttpServer server(answer);
    BlockingHttpClient client;
    HttpRequest request = get(server, "/greet");
    request.headers = {{"X-Name", "Ada"}};

    const auto result = client.send(request, 10s);

    // The first check is that something came within the wait, the second that it is an answer and
    // not a failure.
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->status, 200);
    EXPECT_EQ((*result)->body, "hello Ada");
}

TEST(BlockingHttpClient, AnAnswerPastTheWaitIsDroppedAndTheClientGoesOn) {
    ThreadedFakeHttpServer server(answer);
    BlockingHttpClient client;

    EXPECT_FALSE(client.send(get(server, "/late"), 100ms).has_value());
    // The late answer reaches the worker while this one is served.
    const auto next = client.send(get(server, "/late"), 10s);
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->body, "late");
}

TEST(BlockingHttpClient, RequestsStillRunningEndWithTheClient) {
    ThreadedFakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    auto client = std::make_unique<BlockingHttpClient>();
    // The stalled server gives no reply, so the request is still running when the client is
    // destroyed below.
    EXPECT_FALSE(client->send(get(server, "/never"), 50ms).has_value());
    client.reset();
    // Its connection closed with it, so nothing the server might still send reaches anyone.
    EXPECT_TRUE(host_test::waitUntil([&] { return server.openConnectionCount() == 0; }));
    // The 50 ms may run out before the request has reached the server, so zero requests is fine
    // too.
    EXPECT_LE(server.requests().size(), 1u);
}

TEST(BlockingHttpClient, FailuresAreResults) {
    ThreadedFakeHttpServer server(answer);
    BlockingHttpClient client;

    HttpRequest capped = get(server, "/big");
    capped.maxBodyBytes = 1000;
    const auto tooLarge = client.send(capped, 10s);
    ASSERT_TRUE(tooLarge && !*tooLarge);
    EXPECT_EQ(tooLarge->error().kind, HttpFailure::Kind::tooLarge);

    HttpRequest slow = get(server, "/late");
    // This is the request's own limit, shorter than the wait. It ends first, so the caller gets a
    // timeout failure and not an empty optional.
    slow.timeout = 100ms;
    const auto timedOut = client.send(slow, 10s);
    ASSERT_TRUE(timedOut && !*timedOut);
    EXPECT_EQ(timedOut->error().kind, HttpFailure::Kind::timeout);

    HttpRequest local;
    local.url = QUrl("file:///etc/passwd");
    const auto invalid = client.send(local, 10s);
    ASSERT_TRUE(invalid && !*invalid);
    EXPECT_EQ(invalid->error().kind, HttpFailure::Kind::invalidURL);
}

}  // namespace
}  // namespace corvane
