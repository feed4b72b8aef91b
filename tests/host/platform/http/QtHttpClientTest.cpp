#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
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

HttpRequest get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    request.timeout = 5s;
    return request;
}

// Starts a request and keeps its result once it arrives.
struct Pending {
    std::optional<HttpResult> result;

    void start(HttpClient& client, HttpRequest request) {
        [](HttpClient& client, HttpRequest request, Pending& pending) -> QCoro::Task<> {
            pending.result = co_await client.send(std::move(request));
        }(client, std::move(request), *this);
    }
};

class QtHttpClientTest : public ::testing::Test {
protected:
    SimulatedClock clock;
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

    const HttpResult missing = host_test::run(client->send(get(server.url("/missing"))));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "gone");
}

TEST_F(QtHttpClientTest, AnUnansweredRequestFailsWhenItsTimeLimitPasses) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    Pending pending;
    pending.start(*client, get(server.url("/slow")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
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
    ASSERT_TRUE(pending.result);
    ASSERT_FALSE(*pending.result);
    EXPECT_EQ(pending.result->error().kind, HttpFailure::Kind::transport);
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(QtHttpClientTest, RequestsThatTimedOutLeaveTheServerReachableForTheNextOnes) {
    int received = 0;
    FakeHttpServer server([&](const FakeHttpRequest&) {
        return ++received <= 6 ? FakeHttpReply::stalled() : FakeHttpReply::text(200, "answered");
    });
    // As many as the client keeps connections to one server.
    std::vector<Pending> stalled(6);
    for (Pending& pending : stalled) pending.start(*client, get(server.url("/slow")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 6; }));
    clock.advance(5s);
    ASSERT_TRUE(
        waitUntil([&] { return std::ranges::all_of(stalled, [](const Pending& p) { return p.result.has_value(); }); }));

    Pending next;
    next.start(*client, get(server.url("/next")));
    ASSERT_TRUE(waitUntil([&] { return next.result.has_value(); }));
    ASSERT_TRUE(*next.result) << next.result->error().description;
    EXPECT_EQ((*next.result)->body, "answered");
}

}  // namespace
}  // namespace corvane
