#include "host/external/HttpExchange.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/UploadWatch.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtNetwork/QNetworkAccessManager>

#include <optional>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

class HttpExchangeTest : public ::testing::Test {
protected:
    FakeHttpServer server{[](const FakeHttpRequest&) { return FakeHttpReply::stalled(); }};
    QNetworkAccessManager network;
    SimulatedClock clock;

    QCoro::Task<HttpExchange::Result> post(std::chrono::milliseconds idleTimeout = 10s) {
        QNetworkRequest request(server.url("/x"));
        request.setRawHeader("Content-Type", "application/json");
        return HttpExchange::post(network, clock, request, "{}", idleTimeout);
    }
};

TEST_F(HttpExchangeTest, OnlyItsOwnTimeOutIsATimeOut) {
    auto timed = post();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    clock.advance(10s);
    const HttpExchange::Result timedOut = run(std::move(timed));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error(), (HttpTransportError{HttpTransportError::Kind::timedOut, "The request timed out"}));

    // Qt's own transfer time-out arrives as a cancel like any other.
    network.setTransferTimeout(50);
    const HttpExchange::Result cancelled = run(post(1h));
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, HttpTransportError::Kind::cancelled);
}

// The time-out counts from the last byte moved: a request sent six seconds late still has its
// full ten seconds.
TEST_F(HttpExchangeTest, TheTimeOutCountsFromTheLastProgress) {
    auto task = post();
    UploadWatch upload(network);
    clock.advance(6s);
    ASSERT_TRUE(upload.waitUntilSent());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    clock.advance(9s);
    processEventsFor(50ms);
    EXPECT_FALSE(task.isReady());
    clock.advance(1s);
    const HttpExchange::Result timedOut = run(std::move(task));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error().kind, HttpTransportError::Kind::timedOut);
}

TEST_F(HttpExchangeTest, ReturnsTheStatusAndBodyOfAnyHTTPReply) {
    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::text(404, "gone"); });
    const HttpExchange::Result reply = run(post());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusCode, 404);
    EXPECT_EQ(reply->body, "gone");
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(HttpExchangeTest, ARedirectIsTheReply) {
    server.setHandler([this](const FakeHttpRequest&) {
        FakeHttpReply reply = FakeHttpReply::text(307, "moved");
        reply.headers.emplace_back("Location", server.url("/elsewhere").toEncoded());
        return reply;
    });
    const HttpExchange::Result reply = run(post());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusCode, 307);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpExchangeTest, ARequestNobodyAwaitsStillEndsAtItsTimeOut) {
    std::optional<QCoro::Task<HttpExchange::Result>> task = post();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    task.reset();
    EXPECT_EQ(clock.pendingCalls(), 1u);
    clock.advance(10s);
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

}  // namespace
}  // namespace corvane::host_test
