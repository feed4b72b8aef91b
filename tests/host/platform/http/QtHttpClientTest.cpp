/*
 * Checks the asynchronous HTTP client over real local connections, but with a simulated clock that
 * drives its time limits. A test either runs one send to its end or starts it in a Pending and
 * looks at the result between steps of the clock. Since network traffic takes real time and the
 * clock stands still until advanced, tests wait for the server to have a request before they move
 * the clock. The count of calls pending on the clock shows whether a finished request left a timer
 * behind.
 */
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/UploadWatch.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <memory>
#include <optional>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::waitUntil;

// Bounded by a total limit of 5 s on the simulated clock, which the time-out tests count on.
HttpRequest get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    request.timeout = 5s;
    return request;
}

// A JSON request bounded by its idle time-out alone, as the language model clients send.
HttpRequest post(const QUrl& url, std::chrono::milliseconds idleTimeout = 10s) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{}";
    // Clears the total limit, so that the idle time-out is what ends a stalled request.
    request.timeout = std::nullopt;
    request.idleTimeout = idleTimeout;
    request.followRedirects = false;
    return request;
}

// Starts a request and keeps its result once it arrives.
struct Pending {
    // Empty while the request runs; afterwards it holds an answer or a failure.
    std::optional<HttpResult> result;

    void start(HttpClient& client, HttpRequest request) {
        // The lambda captures nothing and takes what it needs as parameters, because the lambda
        // object is gone after this statement while the coroutine lives on. The request is moved
        // into the coroutine, but the client and this Pending are held by reference. The Pending
        // must therefore stay at its address until the result has come.
        [](HttpClient& client, HttpRequest request, Pending& pending) -> QCoro::Task<> {
            pending.result = co_await client.send(std::move(request));
        }(client, std::move(request), *this);
    }
};

class QtHttpClientTest : public ::testing::Test {
protected:
    // Declared before the client, so it is destroyed after it and the client can still withdraw
    // its pending calls.
    SimulatedClock clock;
    // Held by pointer so that a test can destroy the client while requests are running.
    std::unique_ptr<QtHttpClient> client = std::make_unique<QtHttpClient>(clock);
};

TEST_F(QtHttpClientTest, AnswersCarryStatusHeadersAndBodyWhateverTheStatus) {
    FakeHttpServer server([](const FakeHttpRequest& request) {
        if (request.path() == "/missing") return FakeHttpReply::text(404, "gone");
        return FakeHttpReply::text(200, request.method + " " + request.header("x-probe"), "text/yaml");
    });
    HttpRequest request = get(server.url("/deck"));
    request.headers.emplace_back("X-Probe", "p1");
    const HttpResult ok = host_test::run(client->send(request));
    ASSERT_TRUE(ok) << ok.error().description;
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "GET p1");
    EXPECT_EQ(ok->header("content-type"), "text/yaml");

    // A 404 still counts as an answer with a body, not as a failure.
    const HttpResult missing = host_test::run(client->send(get(server.url("/missing"))));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "gone");
}

TEST_F(QtHttpClientTest, AnUnansweredRequestFailsWhenItsTimeLimitPasses) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    Pending pending;
    pending.start(*client, get(server.url("/slow")));
    // The request must have left before the clock moves, or the limit could pass without the
    // server being involved at all.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // One millisecond short of the 5 s limit. The events processed next give a time-out that came
    // too early the chance to show.
    clock.advance(4999ms);
    host_test::processEventsFor(20ms);
    EXPECT_FALSE(pending.result);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return pending.result.has_value(); }));
    ASSERT_FALSE(*pending.result);
    EXPECT_EQ(pending.result->error().kind, HttpFailure::Kind::timeout);
}

TEST_F(QtHttpClientTest, FailuresWithoutAnAnswer) {
    FakeHttpServer server([](const FakeHttpRequest& request) {
        return request.path() == "/drop" ? FakeHttpReply::dropped() : FakeHttpReply::text(200, QByteArray(4096, 'x'));
    });
    const HttpResult dropped = host_test::run(client->send(get(server.url("/drop"))));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().kind, HttpFailure::Kind::transport);

    HttpRequest capped = get(server.url("/big"));
    capped.maxBodyBytes = 1000;
    const HttpResult large = host_test::run(client->send(capped));
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().kind, HttpFailure::Kind::tooLarge);

    // The addresses below must be refused before anything is sent, so this count may not change.
    // The last one has no scheme at all.
    const std::size_t requestsSoFar = server.requests().size();
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/deck.yaml", "deck.yaml"}) {
        const HttpResult refused = host_test::run(client->send(get(QUrl(QString::fromLatin1(address)))));
        ASSERT_FALSE(refused) << address;
        EXPECT_EQ(refused.error().kind, HttpFailure::Kind::invalidURL) << address;
    }
    EXPECT_EQ(server.requests().size(), requestsSoFar);
}

TEST_F(QtHttpClientTest, ABodyCutShortIsNoAnswer) {
    // Promises 100 bytes, sends 5 and hangs up.
    QTcpServer server;
    // The system picks a free port, which the request address below then uses.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
            socket->disconnectFromHost();
        });
    });
    const HttpResult cut = host_test::run(
        client->send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/deck.yaml").arg(server.serverPort())))));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, HttpFailure::Kind::transport);
}

TEST_F(QtHttpClientTest, DestroyingTheClientEndsItsRequestsWithAFailure) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    Pending pending;
    pending.start(*client, get(server.url("/slow")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    client.reset();
    // No events are processed after the reset, so the result must have been delivered by the time
    // the destructor returns.
    ASSERT_TRUE(pending.result);
    ASSERT_FALSE(*pending.result);
    EXPECT_EQ(pending.result->error().kind, HttpFailure::Kind::transport);
    // The request's time limit was withdrawn from the clock along with it.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(QtHttpClientTest, RequestsThatTimedOutLeaveTheServerReachableForTheNextOnes) {
    // Declared before the server, whose handler counts in it by reference.
    int received = 0;
    FakeHttpServer server([&](const FakeHttpRequest&) {
        // The first six requests stall and the seventh is answered.
        return ++received <= 6 ? FakeHttpReply::stalled() : FakeHttpReply::text(200, "answered");
    });
    // As many as the client keeps connections to one server.
    std::vector<Pending> stalled(6);
    // The vector has its final size from the start. Growing it now would move the elements that
    // running requests refer to.
    for (Pending& pending : stalled) pending.start(*client, get(server.url("/slow")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 6; }));
    // Exactly the 5 s limit of these requests, so all six time out together.
    clock.advance(5s);
    ASSERT_TRUE(
        waitUntil([&] { return std::ranges::all_of(stalled, [](const Pending& p) { return p.result.has_value(); }); }));

    Pending next;
    // If the timed-out requests still held their six connections, this one would queue behind them
    // and not reach the server.
    next.start(*client, get(server.url("/next")));
    ASSERT_TRUE(waitUntil([&] { return next.result.has_value(); }));
    ASSERT_TRUE(*next.result) << next.result->error().description;
    EXPECT_EQ((*next.result)->body, "answered");
}

TEST_F(QtHttpClientTest, OnlyItsOwnTimeOutIsATimeOut) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    Pending timed;
    timed.start(*client, post(server.url("/x")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    clock.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return timed.result.has_value(); }));
    ASSERT_FALSE(*timed.result);
    EXPECT_EQ(timed.result->error().kind, HttpFailure::Kind::timeout);

    // Ended by anything else (here the client going away), it is a transport failure that
    // carries the network layer's code of a cancel.
    Pending cancelled;
    // With an idle limit of one hour and a clock that stands still, a time-out can't be what ends
    // this request.
    cancelled.start(*client, post(server.url("/x"), 1h));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    client.reset();
    ASSERT_TRUE(cancelled.result);
    ASSERT_FALSE(*cancelled.result);
    EXPECT_EQ(cancelled.result->error().kind, HttpFailure::Kind::transport);
    EXPECT_EQ(cancelled.result->error().networkError, QNetworkReply::OperationCanceledError);
}

// The idle time-out counts from the last byte moved: a request whose body went out six seconds
// late still has its full ten seconds.
TEST_F(QtHttpClientTest, TheIdleTimeOutCountsFromTheLastProgress) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    Pending pending;
    pending.start(*client, post(server.url("/x")));
    // Set up right after the start, before any events are processed, so that the sending of the
    // body is not missed.
    host_test::UploadWatch upload(client->network());
    // The clock moves before the upload is waited for, so the body goes out at second six of the
    // simulated time.
    clock.advance(6s);
    ASSERT_TRUE(upload.waitUntilSent());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // Now at 15 s since the start but 9 s since the last byte. A limit counted from the start
    // would have passed at 10 s; the right one passes at 16 s, one second further on.
    clock.advance(9s);
    host_test::processEventsFor(50ms);
    EXPECT_FALSE(pending.result);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return pending.result.has_value(); }));
    ASSERT_FALSE(*pending.result);
    EXPECT_EQ(pending.result->error().kind, HttpFailure::Kind::timeout);
}

TEST_F(QtHttpClientTest, RedirectsAreFollowedUnlessTurnedOff) {
    // Created without a handler, because the handler needs the server's own address for the
    // redirect target.
    FakeHttpServer server;
    server.setHandler([&server](const FakeHttpRequest& request) {
        if (request.path() == "/elsewhere") return FakeHttpReply::text(200, "arrived: " + request.body);
        // Status 307 asks for the same method and body again at the new place, which is why the
        // "{}" must arrive there.
        FakeHttpReply reply = FakeHttpReply::text(307, "moved");
        reply.headers.emplace_back("Location", server.url("/elsewhere").toEncoded());
        return reply;
    });
    const HttpResult notFollowed = host_test::run(client->send(post(server.url("/x"))));
    ASSERT_TRUE(notFollowed) << notFollowed.error().description;
    EXPECT_EQ(notFollowed->status, 307);
    // One request means that the target was not contacted.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(clock.pendingCalls(), 0u);

    // A body that may be sent only once still goes on with the redirect, which is an answer.
    HttpRequest following = post(server.url("/x"));
    following.followRedirects = true;
    const HttpResult followed = host_test::run(client->send(following));
    ASSERT_TRUE(followed) << followed.error().description;
    EXPECT_EQ(followed->body, "arrived: {}");
}

TEST_F(QtHttpClientTest, ARedirectToAnythingButTheWebIsAFailureNotAnAnswer) {
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/deck.yaml"}) {
        SCOPED_TRACE(target);
        FakeHttpServer server([target](const FakeHttpRequest&) {
            FakeHttpReply reply = FakeHttpReply::text(302, "moved");
            reply.headers.emplace_back("Location", target);
            return reply;
        });
        const HttpResult result = host_test::run(client->send(get(server.url("/deck.yaml"))));
        ASSERT_FALSE(result) << result->status;
        // The address asked for was valid and got an answer, so this is a transport failure and
        // not an invalid URL.
        EXPECT_EQ(result.error().kind, HttpFailure::Kind::transport);
    }
}

TEST_F(QtHttpClientTest, AnEndlessAnswerIsReadNoFurtherThanTheCap) {
    // The body has no end, so the client can't wait for it to finish before it measures the size.
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::endlessBody(); });
    HttpRequest capped = get(server.url("/feed"));
    capped.maxBodyBytes = 1'000'000;
    const HttpResult result = host_test::run(client->send(capped));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpFailure::Kind::tooLarge);
    // The status line had arrived before the body grew too large, so the failure can still tell
    // it.
    EXPECT_EQ(result.error().status, 200);
    EXPECT_GT(result.error().bodySize, 1'000'000);
    // Data comes in chunks, so the count may pass the cap, but by no more than 320 KiB: between
    // 1,000,001 and 1,327,680 bytes here.
    EXPECT_LE(result.error().bodySize, 1'000'000 + 320 * 1024);
    // The server stops streaming once the connection is given up. If the client merely ignored the
    // rest, the count would stay at one.
    EXPECT_TRUE(waitUntil([&] { return server.streamingCount() == 0; }));
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(QtHttpClientTest, ARequestThatMayNotBeRepeatedIsSentOnce) {
    // Qt would send a request again by itself on a fresh connection when the first one closed
    // before an answer.
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::dropped(); });
    // The lower-case "post" is there because the rule must not hang on how the method is spelled.
    for (const QByteArray method : {"POST", "PATCH", "post"}) {
        SCOPED_TRACE(method.toStdString());
        // Starts the count afresh for each method, so that one request below means one sending.
        server.clearRequests();
        HttpRequest request = get(server.url("/flaky"));
        request.method = method;
        request.body = "body";
        const HttpResult result = host_test::run(client->send(request));
        ASSERT_FALSE(result);
        // Lost, as the connection was, or refused another sending of the body.
        EXPECT_TRUE(result.error().networkError == QNetworkReply::RemoteHostClosedError ||
                    result.error().networkError == QNetworkReply::ContentReSendError)
            << result.error().networkError;
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST_F(QtHttpClientTest, ATooLargeAnswerTellsItsStatusAndSize) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::text(201, QByteArray(5000, 'x')); });
    HttpRequest capped = get(server.url("/big"));
    // The cap is inclusive. A body of 5000 bytes is one too many for 4999, and the same body
    // passes below with a cap of 5000.
    capped.maxBodyBytes = 4999;
    capped.isolated = true;
    const HttpResult large = host_test::run(client->send(capped));
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().kind, HttpFailure::Kind::tooLarge);
    EXPECT_EQ(large.error().status, 201);
    EXPECT_EQ(large.error().bodySize, 5000);
    EXPECT_EQ(large.error().description, "The response is larger than 4999 bytes.");

    capped.maxBodyBytes = 5000;
    const HttpResult atCap = host_test::run(client->send(capped));
    ASSERT_TRUE(atCap);
    EXPECT_EQ(atCap->body.size(), 5000);
}

TEST_F(QtHttpClientTest, ARequestNobodyAwaitsStillEndsAtItsTimeOut) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    // Kept in an optional so that the task can be destroyed at a chosen moment. The request is
    // already on its way without anyone awaiting the task.
    std::optional<QCoro::Task<HttpResult>> task = client->send(post(server.url("/x")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    task.reset();
    // Dropping the task does not end the request: its idle time-out is still waiting on the clock.
    EXPECT_EQ(clock.pendingCalls(), 1u);
    clock.advance(10s);
    // The time-out ran and nothing was scheduled after it, so the abandoned request has come to
    // its end.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

}  // namespace
}  // namespace corvane
