/*
 * Tests the service that sends REST requests, from the checks before sending to retries,
 * time-outs, size limits and the hiding of secrets in messages. Most tests go through the fixture:
 * execute runs a request to its end, while start returns the task so that the test can move the
 * simulated clock in between. The local server answers from a handler that tests replace, and its
 * list of requests shows what was really sent. Captured log lines tell the service's own attempts
 * apart from requests that Qt repeats by itself. The last tests call the redaction, scrubbing and
 * retry rules directly, without a server.
 */
#include "host/external/RestApiRetryPolicy.h"
#include "host/external/RestApiService.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>
#include <QtNetwork/QTcpSocket>

#include <QtNetwork/QNetworkReply>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::LogCapture;
using RestResult = std::expected<RestApiResponse, RestApiError>;
using Headers = std::map<std::string, std::string>;

class RestApiServiceTest : public ::testing::Test {
protected:
    // Uses one text for both the resolved and the unresolved URL, which fits tests whose URLs hold
    // no placeholders.
    RestApiURL urlOf(const QString& path) const {
        const std::string url = (server.baseAddress() + path).toStdString();
        return {url, url};
    }

    // Returns the task without waiting for it. The headers come before the body here, the other
    // way round than in execute.
    QCoro::Task<RestResult> start(std::string method, RestApiURL url, std::optional<Headers> headers = std::nullopt,
                                  std::optional<std::string> body = std::nullopt, std::int64_t timeoutSeconds = 10) {
        return service.execute(std::move(method), std::move(url), std::move(headers), std::move(body), timeoutSeconds);
    }

    // Does not move the clock, so it suits requests that end by an answer or a transport failure;
    // one that has to time out needs start and finish.
    RestResult execute(std::string method, const QString& path, std::optional<std::string> body = std::nullopt,
                       std::optional<Headers> headers = std::nullopt) {
        return host_test::run(start(std::move(method), urlOf(path), std::move(headers), std::move(body)));
    }

    // Answers the requests with the given replies in turn (the last one repeats).
    void answerInTurn(std::vector<FakeHttpReply> replies) {
        // The queue lives inside the handler, so setting a new handler starts a new sequence but
        // leaves the server's list of requests alone. The list of replies must not be empty, since
        // the first one is read unconditionally.
        server.setHandler([replies = std::deque(replies.begin(), replies.end())](const FakeHttpRequest&) mutable {
            FakeHttpReply reply = replies.front();
            if (replies.size() > 1) replies.pop_front();
            return reply;
        });
    }

    // Lets simulated time pass in small steps until `done` holds. The idle time-out restarts
    // when the reply reports progress, which reaches the service a little after the server saw
    // the bytes, so a test can say when a time-out has not passed yet, but not the exact
    // step at which it passes.
    template <class Done>
    bool advanceUntil(Done done, std::chrono::milliseconds limit = 60s) {
        // Each step moves the clock by 250 ms and then gives real events up to 20 ms to catch up.
        // With the default limit that makes at most 240 steps.
        for (auto passed = 0ms; passed < limit && !done(); passed += 250ms) {
            clock.advance(250ms);
            host_test::waitUntil(done, 20ms);
        }
        return done();
    }

    // Lets `span` pass once the server has seen `count` requests.
    void advanceAfterRequests(std::size_t count, std::chrono::milliseconds span) {
        // Advancing before the request has arrived could spend the time before its time-out had
        // started. At least, not exactly, because Qt may have repeated a request itself.
        ASSERT_TRUE(host_test::waitUntil([&] { return server.requests().size() >= count; }));
        clock.advance(span);
        host_test::processEventsFor(20ms);
    }

    // The transport failure and retry lines, shortened to their kind and attempt.
    static std::vector<QString> attemptLines(const LogCapture& log) {
        std::vector<QString> lines;
        for (const QString& line : log.messages("RestApiService")) {
            if (line.startsWith("Retrying once:")) lines.push_back("Retrying once:");
            // Takes the seventh word of the line, counting single spaces, which is where the
            // attempt number stands. Rewording the log line in front of it would shift the index.
            if (line.startsWith("Transport failure:")) lines.push_back("Transport failure: " + line.section(' ', 6, 6));
        }
        return lines;
    }

    // The request's result once simulated time has let it end.
    RestResult finish(QCoro::Task<RestResult>& task) {
        if (!advanceUntil([&] { return task.isReady(); })) {
            // Returns a made-up error instead of running the task, which could wait on a clock
            // that nobody moves any more.
            ADD_FAILURE() << "the request did not end";
            return std::unexpected(RestApiError::requestFailed("did not end"));
        }
        return host_test::run(std::move(task));
    }

    FakeHttpServer server{[](const FakeHttpRequest&) { return FakeHttpReply::text(200, "ok"); }};
    // Shared by the client and the service, so one advance moves the time for both.
    SimulatedClock clock;
    QtHttpClient http{clock};
    RestApiService service{http, clock};
};

TEST_F(RestApiServiceTest, SendsTheUpperCasedMethodAndABodyOnlyWhereItBelongs) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
        QByteArray sentMethod;
        QByteArray sentBody;
    };
    // GET and DELETE drop the body they are given, and an empty body is sent just like none at
    // all.
    const std::vector<Case> cases = {
        {"post", std::string(R"({"on":true})"), "POST", R"({"on":true})"},
        {"Put", std::string("payload"), "PUT", "payload"},
        {"PATCH", std::string("patch"), "PATCH", "patch"},
        {"GET", std::string("dropped"), "GET", ""},
        {"delete", std::string("dropped"), "DELETE", ""},
        {"POST", std::string(), "POST", ""},
        {"POST", std::nullopt, "POST", ""},
    };
    for (const auto& [method, body, sentMethod, sentBody] : cases) {
        SCOPED_TRACE(method + " " + body.value_or("(no body)"));
        server.clearRequests();
        LogCapture log;
        const RestResult result = execute(method, "/hook", body);
        ASSERT_TRUE(result) << result.error().describe();
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].method, sentMethod);
        EXPECT_EQ(server.requests()[0].body, sentBody);
        // The log line has to follow what was sent, so it must be missing both for dropped and for
        // empty bodies.
        EXPECT_EQ(log.contains("Added body"), !sentBody.isEmpty());
    }
}

TEST_F(RestApiServiceTest, SendsTheGivenHeadersAndAddsNoneOfItsOwn) {
    const Headers headers = {{"Authorization", "Bearer abc"}, {"X-Trace", "1"}};
    ASSERT_TRUE(execute("POST", "/hook", "{}", headers));
    const FakeHttpRequest& request = server.requests().at(0);
    EXPECT_EQ(request.header("authorization"), "Bearer abc");
    EXPECT_EQ(request.header("x-trace"), "1");
    EXPECT_EQ(request.header("accept"), "");

    // A line break in a value would begin a header line of its own. The request is refused before
    // sending, so the count below stays at 1, and the error names the field without showing its
    // value.
    const RestResult injected = execute("GET", "/hook", std::nullopt, Headers{{"X-Bad", "a\r\nX-Injected: 1"}});
    EXPECT_EQ(injected, std::unexpected(RestApiError::requestFailed("Invalid header field: X-Bad")));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RestApiServiceTest, RefusesOtherMethodsAndURLsBeforeSending) {
    // The error keeps the method as the caller wrote it, not in upper case.
    for (const std::string method : {"HEAD", "options", "TRACE", ""}) {
        SCOPED_TRACE(method);
        const RestResult result = execute(method, "/hook");
        EXPECT_EQ(result, std::unexpected(RestApiError::invalidHTTPMethod(method)));
    }
    EXPECT_EQ(execute("trace", "/").error().describe(),
              "Invalid HTTP method: trace. Must be GET, POST, PUT, PATCH, or DELETE.");
    // These stand for a scheme other than http, a text without any scheme, an empty text and an
    // IPv6 host whose bracket is never closed.
    for (const std::string url : {"ftp://127.0.0.1/file", "no scheme at all", "", "http://[::1"}) {
        SCOPED_TRACE(url);
        const RestResult result = host_test::run(start("GET", {url, url}));
        EXPECT_EQ(result, std::unexpected(RestApiError::invalidURL(url)));
    }
    EXPECT_TRUE(server.requests().empty());

    // Schemes are compared without regard to case, so this one has to be sent.
    const std::string upperCaseScheme = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/hook";
    EXPECT_TRUE(host_test::run(start("GET", {upperCaseScheme, upperCaseScheme})));
}

TEST_F(RestApiServiceTest, AcceptsAMillionBytesAndNoMore) {
    // The limit is inclusive: 1,000,000 bytes are accepted and 1,000,001 are refused, with the
    // size given in the error.
    answerInTurn({FakeHttpReply::text(200, QByteArray(1'000'000, 'a'))});
    const RestResult atLimit = execute("GET", "/big");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->bodySize, 1'000'000);
    EXPECT_EQ(atLimit->body.size(), 1'000'000u);

    answerInTurn({FakeHttpReply::text(200, QByteArray(1'000'001, 'a'))});
    const RestResult overLimit = execute("GET", "/big");
    EXPECT_EQ(overLimit, std::unexpected(RestApiError::responseTooLarge(1'000'001)));
    EXPECT_EQ(overLimit.error().describe(), "Response too large: 1000001 bytes (max 1MB)");
}

TEST_F(RestApiServiceTest, StatusesOfFourHundredAndMoreAreErrorsWithTheirDetails) {
    answerInTurn({FakeHttpReply::text(404, "")});
    // An answer without a body still gets a readable detail.
    EXPECT_EQ(execute("GET", "/"), std::unexpected(RestApiError::httpError(404, "No error details")));

    answerInTurn({FakeHttpReply::text(500, QByteArray(300, 'x'))});
    // Of the 300 characters only the first 200 are kept.
    EXPECT_EQ(execute("GET", "/"), std::unexpected(RestApiError::httpError(500, std::string(200, 'x'))));

    // Two hundred characters, not bytes.
    std::string accented;
    for (int i = 0; i < 250; ++i) accented += "é";
    answerInTurn({FakeHttpReply::text(503, QByteArray::fromStdString(accented))});
    const RestResult unavailable = execute("GET", "/");
    ASSERT_FALSE(unavailable);
    // Each "é" takes two bytes in UTF-8, so 200 characters are 400 bytes; a cut at 200 bytes would
    // leave only 100 of them.
    EXPECT_EQ(unavailable.error().as<RestApiError::HttpError>()->detail, accented.substr(0, 400));
    EXPECT_EQ(unavailable.error().describe().substr(0, 9), "HTTP 503:");
}

TEST_F(RestApiServiceTest, StatusesBelowFourHundredSucceed) {
    FakeHttpReply withHeader = FakeHttpReply::text(200, "done");
    withHeader.headers.emplace_back("X-Request-Id", "42");
    answerInTurn({withHeader});
    const RestResult ok = execute("GET", "/");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->statusCode, 200);
    EXPECT_EQ(ok->body, "done");
    EXPECT_EQ(ok->headers.at("X-Request-Id"), "42");

    answerInTurn({FakeHttpReply::text(204, "")});
    const RestResult noContent = execute("DELETE", "/");
    ASSERT_TRUE(noContent);
    EXPECT_EQ(noContent->statusCode, 204);
    EXPECT_EQ(noContent->body, "");
    EXPECT_EQ(noContent->bodySize, 0);

    // A 300 without a Location gives nothing to follow, so it reaches the caller as an ordinary
    // success.
    answerInTurn({FakeHttpReply::text(300, "choose")});
    const RestResult multipleChoices = execute("GET", "/");
    ASSERT_TRUE(multipleChoices);
    EXPECT_EQ(multipleChoices->statusCode, 300);

    // The length is passed explicitly: 3 bytes that are not valid UTF-8 and 9 of plain text. The
    // body then comes back empty, while its size still tells that 12 bytes arrived.
    answerInTurn({FakeHttpReply::text(200, QByteArray("\xff\xfe\x80 not text", 12))});
    const RestResult binary = execute("GET", "/");
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->body, "");
    EXPECT_EQ(binary->bodySize, 12);
}

TEST_F(RestApiServiceTest, AfterALostConnectionOnlyIdempotentMethodsAreSentAgain) {
    for (const std::string method : {"GET", "PUT", "DELETE", "POST", "PATCH", "post"}) {
        SCOPED_TRACE(method);
        server.clearRequests();
        // Only a second request can get the good answer, so a success proves that the request was
        // sent again.
        answerInTurn({FakeHttpReply::dropped(), FakeHttpReply::text(200, "second time")});
        const RestResult result = execute(method, "/flaky", "body");
        // Takes the expected branch from the policy itself, so this checks that the service
        // follows it; which methods the policy accepts is pinned in its own test at the end.
        if (RestApiRetryPolicy::isIdempotent(method)) {
            ASSERT_TRUE(result) << result.error().describe();
            EXPECT_EQ(result->body, "second time");
            EXPECT_EQ(server.requests().size(), 2u);
        } else {
            ASSERT_FALSE(result);
            const auto* network = result.error().as<RestApiError::NetworkError>();
            ASSERT_NE(network, nullptr) << result.error().describe();
            EXPECT_EQ(network->error.kind, HttpTransportError::Kind::networkConnectionLost);
            EXPECT_EQ(result.error().describe(), "Network error: The network connection was lost");
            // A lost connection does not tell whether the server has already acted, so a POST or
            // PATCH goes out once and the failure is reported.
            EXPECT_EQ(server.requests().size(), 1u);
        }
    }
}

TEST_F(RestApiServiceTest, ABodyIsSentAgainAfterARedirect) {
    // A 307 keeps the method and the body, so the client needs the payload a second time for the
    // new address.
    server.setHandler([this](const FakeHttpRequest& request) {
        if (request.path() == "/moved") return FakeHttpReply::text(200, "arrived: " + request.body);
        FakeHttpReply redirect = FakeHttpReply::text(307, "");
        redirect.headers.emplace_back("Location", server.url("/moved").toEncoded());
        return redirect;
    });
    const RestResult result = execute("POST", "/old", "payload");
    ASSERT_TRUE(result) << result.error().describe();
    EXPECT_EQ(result->body, "arrived: payload");
}

TEST_F(RestApiServiceTest, AnIdempotentRequestLosingEveryConnectionFailsAfterItsSecondAttempt) {
    answerInTurn({FakeHttpReply::dropped()});
    LogCapture log;
    const RestResult result = execute("GET", "/flaky");
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().as<RestApiError::NetworkError>(), nullptr) << result.error().describe();
    // Checks the service's log and not the server's count, which may be higher when Qt repeats a
    // GET on its own.
    EXPECT_EQ(attemptLines(log),
              (std::vector<QString>{"Transport failure: attempt=1", "Retrying once:", "Transport failure: attempt=2"}));
}

TEST_F(RestApiServiceTest, RetriesIdempotentMethodsOnceWhenTheConnectionIsRefused) {
    // A port bound but never listened on refuses every connection, and stays ours meanwhile.
    QTcpSocket reserved;
    ASSERT_TRUE(reserved.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const std::string url = "http://127.0.0.1:" + std::to_string(reserved.localPort()) + "/";
    for (const auto& [method, attempts] : std::vector<std::pair<std::string, int>>{{"GET", 2}, {"POST", 1}}) {
        SCOPED_TRACE(method);
        LogCapture log;
        const RestResult result = host_test::run(start(method, {url, url}));
        ASSERT_FALSE(result);
        const auto* network = result.error().as<RestApiError::NetworkError>();
        ASSERT_NE(network, nullptr) << result.error().describe();
        EXPECT_EQ(network->error.kind, HttpTransportError::Kind::cannotConnectToHost);
        // Two attempts leave three lines, failure, retry and failure; a single attempt leaves one.
        EXPECT_EQ(attemptLines(log).size(), attempts == 2 ? 3u : 1u);
    }
}

TEST_F(RestApiServiceTest, ErrorStatusesAreNotRetried) {
    answerInTurn({FakeHttpReply::text(503, "busy")});
    EXPECT_EQ(execute("GET", "/"), std::unexpected(RestApiError::httpError(503, "busy")));
    // A 503 is a complete answer and not a transport failure, so even an idempotent GET is not
    // repeated.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RestApiServiceTest, TimesOutAfterALostConnectionAndItsRetryStalls) {
    answerInTurn({FakeHttpReply::dropped(), FakeHttpReply::stalled()});
    const RestApiURL url = urlOf("/slow");
    auto task = start("GET", url, std::nullopt, std::nullopt, 7);
    // Dropped, then sent again (Qt itself may send a GET again on a fresh connection before the
    // service's own retry), then left unanswered.
    ASSERT_TRUE(host_test::waitUntil([&] { return server.requests().size() >= 2; }));
    const RestResult result = finish(task);
    // Seven seconds for each request left unanswered: one, or two when Qt sent it again itself
    // and the service's retry followed.
    const auto unanswered = static_cast<std::int64_t>(server.requests().size()) - 1;
    // With two requests seen, one went unanswered and the error says 7 seconds; with three it is 2
    // × 7 = 14.
    EXPECT_EQ(result, std::unexpected(RestApiError::timeout(url.unresolved, 7 * unanswered)));
}

TEST_F(RestApiServiceTest, BothAttemptsTimingOutTakeTwiceTheTimeOut) {
    answerInTurn({FakeHttpReply::stalled()});
    const RestApiURL url = urlOf("/slow");
    LogCapture log;
    auto task = start("get", url, std::nullopt, std::nullopt, 5);
    // One millisecond short of the five seconds, the first attempt must still be alone.
    advanceAfterRequests(1, 4999ms);
    EXPECT_EQ(server.requests().size(), 1u);
    // The second attempt's time-out starts with it, right after this line.
    ASSERT_TRUE(advanceUntil([&] { return log.contains("Retrying once"); }));
    // Shows that the second attempt gets a full time-out of its own and not what was left of the
    // first.
    advanceAfterRequests(2, 4999ms);
    EXPECT_FALSE(task.isReady());
    const RestResult result = finish(task);
    // The press waited twice the time-out, and says so.
    EXPECT_EQ(result, std::unexpected(RestApiError::timeout(url.unresolved, 10)));
    EXPECT_EQ(result.error().describe(),
              "Request to '" + url.unresolved + "' timed out after 10 seconds (nothing received within the time-out)");

    EXPECT_EQ(attemptLines(log),
              (std::vector<QString>{"Transport failure: attempt=1", "Retrying once:", "Transport failure: attempt=2"}));
}

TEST_F(RestApiServiceTest, ATimeOutThatHasNotPassedKeepsWaiting) {
    answerInTurn({FakeHttpReply::stalled()});
    auto task = start("POST", urlOf("/slow"), std::nullopt, std::string("x"), 3);
    advanceAfterRequests(1, 2999ms);
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(finish(task).error().as<RestApiError::Timeout>());
    // A POST that timed out is not sent again, so the wait ends after a single attempt.
    EXPECT_EQ(server.requests().size(), 1u);
}

// How many pieces of answers the client has taken in so far: the test watches the requests'
// replies, whose data the client reads as it arrives.
class ReceivedPieces {
public:
    explicit ReceivedPieces(const QtHttpClient& http) : http_(http) {}
    // Each call first picks up replies it has not met yet and then returns the total. Pieces that
    // arrived before a reply was picked up are not counted, so it has to be polled while data
    // comes in.
    int operator()() {
        for (QNetworkReply* reply : http_.network().findChildren<QNetworkReply*>()) {
            // A reply seen before is skipped, since connecting it twice would count its pieces
            // twice.
            if (!watched_.insert(reply).second) continue;
            // The reply is also the context object, so the connection ends with it. The lambda
            // holds this counter, which therefore has to outlive the replies' signals.
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { ++pieces_; });
        }
        return pieces_;
    }

private:
    const QtHttpClient& http_;
    std::set<QNetworkReply*> watched_;
    int pieces_ = 0;
};

TEST_F(RestApiServiceTest, ADrippingAnswerEndsAtTheOverallLimit) {
    answerInTurn({FakeHttpReply::streamed(200)});
    const RestApiURL url = urlOf("/drip");
    LogCapture log;
    auto task = start("GET", url, std::nullopt, std::nullopt, 5);
    // Pins the figure that the loop below counts up to: a time-out of 5 seconds comes with an
    // overall limit of 60.
    ASSERT_EQ(RestApiService::overallLimit(5), 60s);
    ReceivedPieces received(http);
    // Nothing may be streamed before the server has the request open, or the first byte would have
    // nowhere to go.
    ASSERT_TRUE(host_test::waitUntil([&] { return server.streamingCount() == 1; }));
    // A byte a second keeps the time-out from passing, and does not stretch the whole. Each
    // byte is taken in before the next second passes; the overall limit's stop is already
    // queued when the byte after it is sent.
    int seconds = 0;
    // Twice the expected 60 rounds, so the test still ends if the overall limit never strikes.
    while (seconds < 120) {
        server.stream("x");
        // In round 0 this waits for the first piece, in round 1 for the second, and so on. Moving
        // the clock before the byte was taken in could let the five-second idle time-out pass
        // instead.
        ASSERT_TRUE(host_test::waitUntil([&] { return received() == seconds + 1 || task.isReady(); }));
        if (task.isReady()) break;
        clock.advance(1s);
        ++seconds;
    }
    EXPECT_EQ(seconds, 60);
    const RestResult result = host_test::run(std::move(task));
    EXPECT_EQ(result,
              std::unexpected(RestApiError::timeout(url.unresolved, 60, RestApiError::Timeout::Limit::overall)));
    EXPECT_EQ(result.error().describe(),
              "Request to '" + url.unresolved + "' timed out after 60 seconds (the longest a whole request may take)");
    // Not sent again: the press is over.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(log.contains("Retrying once"));
    EXPECT_EQ(RestApiService::overallLimit(30), 90s);
}

TEST_F(RestApiServiceTest, AnEndlessAnswerIsReadNoFurtherThanTheCap) {
    // The body never ends, so the size has to be checked while data arrives; a check after the
    // last byte would never run.
    answerInTurn({FakeHttpReply::endlessBody()});
    const RestResult result = execute("GET", "/feed");
    ASSERT_FALSE(result);
    const auto* tooLarge = result.error().as<RestApiError::ResponseTooLarge>();
    ASSERT_NE(tooLarge, nullptr) << result.error().describe();
    // Past the cap by a read buffer's worth at most.
    EXPECT_GT(tooLarge->size, RestApiService::maxResponseSize);
    // Allows 320 × 1024 = 327,680 bytes over the cap, because data is noticed in whole reads and
    // not byte by byte.
    EXPECT_LE(tooLarge->size, RestApiService::maxResponseSize + 320 * 1024);
    // Reporting the error is not enough; the transfer itself has to stop as well.
    EXPECT_TRUE(host_test::waitUntil([&] { return server.streamingCount() == 0; }));
}

TEST(RestApiRedactionTest, ValuesAreReplacedInTheFormsServersEchoThem) {
    // The first value holds a slash, a plus, a space, quotes, an ampersand and angle brackets, so
    // each encoding below changes it in a different way.
    const std::vector<RestApiSecret> secrets = {
        {"$secret{token}", R"(t/k+n "q"&<1>)"}, {"$env{USER_PASS}", "ada:lovelace"}, {"$env{EMPTY}", ""}};
    struct Case {
        std::string text;
        std::string shown;
    };
    // Besides the raw text there are percent-encoding with upper-case and lower-case hex digits,
    // form encoding with a plus for the space, JSON with and without an escaped slash, and HTML
    // entities.
    const std::vector<Case> cases = {
        {R"(Bearer t/k+n "q"&<1>.)", "Bearer $secret{token}."},
        {"?key=t%2Fk%2Bn%20%22q%22%26%3C1%3E", "?key=$secret{token}"},
        {"?key=t%2fk%2bn%20%22q%22%26%3c1%3e", "?key=$secret{token}"},
        {"form=t%2Fk%2Bn+%22q%22%26%3C1%3E", "form=$secret{token}"},
        {R"({"auth":"t\/k+n \"q\"&<1>"})", R"({"auth":"$secret{token}"})"},
        {R"({"auth":"t/k+n \"q\"&<1>"})", R"({"auth":"$secret{token}"})"},
        {"<td>t/k+n &quot;q&quot;&amp;&lt;1&gt;</td>", "<td>$secret{token}</td>"},
        {"ada:lovelace and YWRhOmxvdmVsYWNl", "$env{USER_PASS} and $env{USER_PASS}"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(RestApiService::redacted(text, secrets), shown) << text;

    // A placeholder put in is not searched again, and the longer value goes first.
    const std::vector<RestApiSecret> nested = {{"$secret{a}", "secret"}, {"$secret{b}", "secret{a}x"}};
    // Taking the shorter value first would turn "secret{a}x" into "$secret{a}{a}x". Searching the
    // result again would find "secret" inside the placeholder "$secret{b}" that was just put in.
    EXPECT_EQ(RestApiService::redacted("secret secret{a}x", nested), "$secret{a} $secret{b}");
}

TEST_F(RestApiServiceTest, ResolvedValuesReachTheServerButNoLogLineOrErrorText) {
    const std::string secret = "S3CRET-VALUE";
    // The fixture's service takes values that are already resolved, so this test brings its own
    // store and resolver.
    SimulatedSecretStore keyring;
    SecretsStore secrets(keyring);
    ASSERT_TRUE(secrets.saveSecret("token", secret));
    const SecretResolver resolver(secrets);
    // The deck's entry, as the press flow resolves it.
    const std::string deckURL = urlOf("/hook?token=$secret{token}").unresolved;
    // The first text goes over the wire and the second is what log lines and errors may show.
    const RestApiURL url{resolver.resolve(deckURL).value(), deckURL};
    const auto headers = resolver.resolveHeaders(Headers{{"Authorization", "Bearer $secret{token}"}}).value();
    const std::string body = resolver.resolve(R"({"key":"$secret{token}"})").value();
    // Starts after the values were stored and resolved, so the lines checked below come from the
    // requests themselves.
    LogCapture log;

    ASSERT_TRUE(host_test::run(start("POST", url, headers, body)));
    const FakeHttpRequest& request = server.requests().at(0);
    EXPECT_EQ(request.query("token").toStdString(), secret);
    EXPECT_EQ(request.header("authorization").toStdString(), "Bearer " + secret);
    EXPECT_EQ(request.body.toStdString(), R"({"key":")" + secret + R"("})");

    // Two kinds of failure are provoked, because a lost connection and a time-out produce
    // different texts and each has to keep the value out.
    answerInTurn({FakeHttpReply::dropped()});
    const RestResult dropped = host_test::run(start("GET", url, headers));
    answerInTurn({FakeHttpReply::stalled()});
    auto stalled = start("GET", url, headers, std::nullopt, 2);
    const RestResult timedOut = finish(stalled);

    for (const RestResult& failure : {dropped, timedOut}) {
        ASSERT_FALSE(failure);
        EXPECT_EQ(failure.error().describe().find(secret), std::string::npos) << failure.error().describe();
    }
    // The time-out text does quote the URL, in its unresolved form; leaving the URL out altogether
    // would not pass.
    EXPECT_NE(timedOut.error().describe().find("$secret{token}"), std::string::npos);
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.message.contains(QString::fromStdString(secret))) << line.message.toStdString();
    // Shows that the log does mention the request, so the loop above did not pass merely because
    // nothing was logged.
    EXPECT_TRUE(log.contains("$secret{token}"));
}

TEST(RestApiScrubbingTest, TransportTextsShowTheUnresolvedURLAndHost) {
    const RestApiURL url{"https://api.k-77.example/v1?key=k%2077", "https://$env{API_HOST}/v1?key=$secret{key}"};
    // The whole resolved URL inside a longer message is swapped for the unresolved text, and the
    // words around it stay.
    EXPECT_EQ(
        RestApiService::scrubbed("Error transferring https://api.k-77.example/v1?key=k%2077 - server replied: x", url),
        "Error transferring https://$env{API_HOST}/v1?key=$secret{key} - server replied: x");
    // The host appears alone here and came from a placeholder, so it is replaced by "unknown".
    EXPECT_EQ(RestApiService::scrubbed("Host api.k-77.example not found", url), "Host unknown not found");
    const RestApiURL plain{"https://example.org/", "https://example.org/"};
    // With no placeholder in the URL there is nothing to hide, and the message is left as it is.
    EXPECT_EQ(RestApiService::scrubbed("Host example.org not found", plain), "Host example.org not found");
}

TEST(RestApiRetryPolicyTest, OnlyIdempotentMethodsAfterRetryableFailures) {
    using Kind = HttpTransportError::Kind;
    // Lower-case "get" counts as well. HEAD and OPTIONS are retryable to the policy, although the
    // service refuses to send them in the first place.
    for (const std::string method : {"GET", "get", "HEAD", "PUT", "DELETE", "OPTIONS"}) {
        for (const Kind kind : {Kind::networkConnectionLost, Kind::cannotConnectToHost, Kind::timedOut}) {
            EXPECT_TRUE(RestApiRetryPolicy::shouldRetry(method, kind)) << method;
        }
        // The kind of failure matters as much as the method: an unclassified one is not retried
        // even for GET.
        EXPECT_FALSE(RestApiRetryPolicy::shouldRetry(method, Kind::other)) << method;
    }
    // For these methods not even a lost connection, which is retried for the ones above, leads to
    // a second attempt.
    for (const std::string method : {"POST", "PATCH", "TRACE"}) {
        EXPECT_FALSE(RestApiRetryPolicy::shouldRetry(method, Kind::networkConnectionLost)) << method;
    }
}

}  // namespace
}  // namespace corvane
