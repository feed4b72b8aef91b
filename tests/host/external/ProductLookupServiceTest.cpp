/*
 * Runs product lookups against a local HTTP server and checks both the request that goes out and
 * how its answer is read. A lookup passes from the service through the key resolver and the HTTP
 * client to the server, whose handler a test swaps to choose the answer. What comes back is a
 * cleaned name or an error holding a LookupError, an HttpFailure or a DecodingError. Time-outs run
 * on the simulated clock, so a test has to see the request arrive before it advances the time.
 */
#include "host/external/ProductLookupService.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using Result = std::expected<std::string, ProductLookupError>;
using Kind = LookupError::Kind;

// Both arguments are spliced in as they are, so the items must already be the text of a JSON
// array. The total stays 1 even for an empty list.
FakeHttpReply productReply(const QByteArray& code, const QByteArray& items) {
    return FakeHttpReply::json(200, R"({"code":")" + code + R"(","total":1,"items":)" + items + "}");
}

class ProductLookupServiceTest : public ::testing::Test {
protected:
    Result lookup(const std::string& barcode) { return host_test::run(service.lookupProduct(barcode)); }

    // Writes straight to the keyring, under the service name that the secrets store uses, without
    // going through the store itself.
    void storeKey(const std::string& key) { keyring.setItem(secrets.service(), "upcitemdb-api-key", key); }

    // The service's own error of a failed lookup.
    static std::optional<LookupError> lookupErrorOf(const Result& result) {
        // A success or an error of another type gives nullopt, so a comparison with an expected
        // LookupError fails cleanly instead of following a null pointer.
        if (result || !result.error().as<LookupError>()) return std::nullopt;
        return *result.error().as<LookupError>();
    }

    // Expects the clock to have been advanced already: it only lets events run until the task is
    // ready. The task is moved from, so the caller must not use it afterwards.
    static void expectTimedOut(QCoro::Task<Result>& task) {
        ASSERT_TRUE(host_test::waitUntil([&] { return task.isReady(); }));
        const Result result = host_test::run(std::move(task));
        ASSERT_FALSE(result);
        ASSERT_NE(result.error().as<HttpFailure>(), nullptr) << result.error().describe();
        EXPECT_EQ(result.error().as<HttpFailure>()->kind, HttpFailure::Kind::timeout);
    }

    // From here on the order matters: members are built top to bottom and later ones hold
    // references to earlier ones, so the service comes last and is destroyed first.
    FakeHttpServer server{[](const FakeHttpRequest&) { return productReply("OK", R"([{"title":"Oat Milk"}])"); }};
    SimulatedSecretStore keyring;
    SecretsStore secrets{keyring};
    SecretResolver resolver{secrets};
    SimulatedClock clock;
    QtHttpClient http{clock};
    ProductLookupService service{resolver, http, server.baseAddress().toStdString()};
};

TEST_F(ProductLookupServiceTest, WithoutAKeyAsksTheTrialEndpoint) {
    EXPECT_EQ(lookup("0-12345-67890-5"), "Oat Milk");
    const FakeHttpRequest& request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path(), "/prod/trial/lookup");
    // The dashes are taken out: 0-12345-67890-5 goes out as the twelve digits 012345678905.
    EXPECT_EQ(request.query("upc"), "012345678905");
    EXPECT_EQ(request.header("user-agent"), "Corvane/1.0");
    EXPECT_FALSE(request.headers.contains("user_key"));
}

TEST_F(ProductLookupServiceTest, AStoredKeyEvenAnEmptyOneUsesTheKeyedEndpoint) {
    for (const std::string key : {"k-42", ""}) {
        SCOPED_TRACE(key);
        // Makes index 0 below the request of this round and not of the one before.
        server.clearRequests();
        storeKey(key);
        host_test::LogCapture log;
        EXPECT_EQ(lookup("012345678905"), "Oat Milk");
        const FakeHttpRequest& request = server.requests().at(0);
        EXPECT_EQ(request.path(), "/prod/v1/lookup");
        ASSERT_TRUE(request.headers.contains("user_key"));
        EXPECT_EQ(request.header("user_key").toStdString(), key);
        // An empty string is found in any text, so only a non-empty key can be looked for in the
        // log.
        if (!key.empty()) {
            EXPECT_FALSE(log.contains(QString::fromStdString(key)));
        }
    }
}

TEST_F(ProductLookupServiceTest, ABarcodeThatCannotBeNormalisedIsSentAsScanned) {
    EXPECT_EQ(lookup("12345 67890"), "Oat Milk");
    EXPECT_EQ(server.requests().at(0).query("upc"), "12345 67890");
    // The ampersand has to be escaped on the way out; sent raw, it would end the value at "1" and
    // start a second parameter.
    EXPECT_EQ(lookup("1&upc=2+3"), "Oat Milk");
    EXPECT_EQ(server.requests().at(1).query("upc"), "1&upc=2+3");
}

TEST_F(ProductLookupServiceTest, MapsStatusesToErrors) {
    // Four statuses have a kind of their own and the others carry their number. Even 201 is an
    // error, so success means exactly 200.
    const std::pair<int, LookupError> cases[] = {
        {400, LookupError::of(Kind::invalidBarcode)},
        {401, LookupError::of(Kind::invalidAPIKey)},
        {403, LookupError::of(Kind::invalidAPIKey)},
        {404, LookupError::of(Kind::notFound)},
        {201, LookupError::apiError(201)},
        {429, LookupError::apiError(429)},
        {500, LookupError::apiError(500)},
    };
    for (const auto& [status, error] : cases) {
        SCOPED_TRACE(status);
        // Captures the status by value, because the handler stays installed after this round's
        // variable is gone.
        server.setHandler([status](const FakeHttpRequest&) { return FakeHttpReply::json(status, "{}"); });
        EXPECT_EQ(lookupErrorOf(lookup("012345678905")), error);
    }
    EXPECT_EQ(ProductLookupError{LookupError::apiError(429)}.describe(), "API error: HTTP 429");
    EXPECT_EQ(LookupError::of(Kind::invalidAPIKey).describe(),
              "Invalid UPC API key. Update it via the tray menu → Manage Secrets.");
}

TEST_F(ProductLookupServiceTest, DecodesTheReply) {
    server.setHandler([](const FakeHttpRequest&) {
        return productReply("OK", R"([{"title":"  Whole\tGrain\nBread  ", "brand":"B"}])");
    });
    EXPECT_EQ(lookup("012345678905"), "Whole Grain Bread");
    // Only the first item counts: a later title does not make up for a missing one. The code is
    // matched with its case, so "ok" is not taken for "OK" even though a title is there.
    const std::pair<FakeHttpReply, Kind> failures[] = {
        {productReply("OK", R"([{"brand":"no title"},{"title":"Later"}])"), Kind::noProductName},
        {productReply("OK", "[]"), Kind::noProductName},
        {productReply("OK", R"([{"title":" \n "}])"), Kind::noProductName},
        {productReply("INVALID_UPC", "[]"), Kind::notFound},
        {productReply("ok", R"([{"title":"Lower"}])"), Kind::noProductName},
    };
    for (const auto& [reply, kind] : failures) {
        SCOPED_TRACE(reply.body.toStdString());
        server.setHandler([reply](const FakeHttpRequest&) { return reply; });
        EXPECT_EQ(lookupErrorOf(lookup("012345678905")), LookupError::of(kind));
    }
    // Text that is not JSON, a reply without a code and a code of the wrong type fail in decoding,
    // apart from the LookupError kinds above.
    for (const QByteArray& body : {QByteArray("not json"), QByteArray(R"({"total":0})"), QByteArray(R"({"code":7})")}) {
        SCOPED_TRACE(body.toStdString());
        server.setHandler([body](const FakeHttpRequest&) { return FakeHttpReply::json(200, body); });
        const Result result = lookup("012345678905");
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().as<codec::DecodingError>(), nullptr) << result.error().describe();
    }
}

TEST_F(ProductLookupServiceTest, ASilentServerFailsTheLookupAfterFiveSeconds) {
    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    auto task = service.lookupProduct("012345678905");
    // Once the request has arrived, the lookup is waiting for its answer; moving the clock earlier
    // could pass the time before the time-out had begun.
    ASSERT_TRUE(host_test::waitUntil([&] { return server.requests().size() == 1; }));
    clock.advance(4999ms);
    // Gives a time-out that fires too early the chance to surface; without running events the task
    // could not become ready.
    host_test::processEventsFor(20ms);
    EXPECT_FALSE(task.isReady());
    clock.advance(1ms);
    expectTimedOut(task);
}

TEST_F(ProductLookupServiceTest, FiveSecondsBoundTheWholeRequestNotEachPause) {
    // A server that answers at once but sends its body slowly.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* client = nullptr;
    bool answered = false;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        client = slow.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, [&] {
            client->readAll();
            // Announces 100 bytes but sends 7, so the reply stays unfinished however long the
            // client reads.
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"code\"");
            answered = true;
        });
    });
    ProductLookupService slowService(resolver, http, "http://127.0.0.1:" + std::to_string(slow.serverPort()));
    auto task = slowService.lookupProduct("012345678905");
    // Waits until the first piece has left the socket's buffer, so that it counts as sent before
    // the clock moves.
    ASSERT_TRUE(host_test::waitUntil([&] { return answered && client->bytesToWrite() == 0; }));
    // The second piece goes out at 3 seconds. A limit on each pause would then run until 8
    // seconds, while the lookup has to end at 3 + 2 = 5.
    clock.advance(3s);
    client->write(":\"OK\"");
    host_test::processEventsFor(50ms);
    EXPECT_FALSE(task.isReady());
    clock.advance(2s);
    expectTimedOut(task);
}

TEST(ProductNameTest, CleansWhiteSpaceLineBreaksAndControlCharacters) {
    // Joiners, no-break spaces and Unicode line breaks become spaces like tabs do, runs of them
    // shrink to one, and accented letters stay. Nothing left means nullopt, not an empty name.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  Oat\tMilk\n\n 1 L  ", "Oat Milk 1 L"},
        {"Two\u200Dwords", "Two words"},
        {"No\u00A0break\u2028line\u0085next", "No break line next"},
        {"Ünïcödé Name", "Ünïcödé Name"},
        {" \t\r\n ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(ProductLookupService::sanitizedProductName(title), expected) << title;
}

}  // namespace
}  // namespace corvane
