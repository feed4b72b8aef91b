/*
 * Checks the fake HTTP server that other tests build on, using Qt's own network client against it.
 * Requests go through a handler that picks the reply, and the server keeps them for later
 * inspection. Each test waits for the reply to finish before reading it.
 */
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"

#include <gtest/gtest.h>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace corvane::host_test {
namespace {

TEST(FakeHttpServerTest, RecordsRequestsAndAnswersFromTheHandler) {
    FakeHttpServer server(
        [](const FakeHttpRequest& request) { return FakeHttpReply::json(201, "{\"got\":\"" + request.body + "\"}"); });
    QNetworkAccessManager manager;
    // The query value is sent percent-encoded and must come back decoded, "a%20b" as "a b".
    QNetworkRequest request(server.url("/items?kind=a%20b"));
    request.setRawHeader("X-Token", "t1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    QNetworkReply* reply = manager.post(request, "hello");
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), "{\"got\":\"hello\"}");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path(), "/items");
    EXPECT_EQ(server.requests()[0].query("kind"), "a b");
    // Sent as "X-Token" and looked up in lower case, since header names don't depend on case.
    EXPECT_EQ(server.requests()[0].header("x-token"), "t1");
    reply->deleteLater();
}

TEST(FakeHttpServerTest, DropsAndStalls) {
    FakeHttpServer server([](const FakeHttpRequest& request) {
        return request.path() == "/drop" ? FakeHttpReply::dropped() : FakeHttpReply::stalled();
    });
    QNetworkAccessManager manager;
    QNetworkReply* dropped = manager.get(QNetworkRequest(server.url("/drop")));
    ASSERT_TRUE(waitUntil([&] { return dropped->isFinished(); }));
    EXPECT_NE(dropped->error(), QNetworkReply::NoError);

    QNetworkRequest stalledRequest(server.url("/stall"));
    // The stalled reply would not finish by itself; Qt's transfer time-out aborts it after 100 ms
    // and reports that as a cancelled operation.
    stalledRequest.setTransferTimeout(100);
    QNetworkReply* stalled = manager.get(stalledRequest);
    ASSERT_TRUE(waitUntil([&] { return stalled->isFinished(); }));
    EXPECT_EQ(stalled->error(), QNetworkReply::OperationCanceledError);
    dropped->deleteLater();
    stalled->deleteLater();
}

}  // namespace
}  // namespace corvane::host_test
