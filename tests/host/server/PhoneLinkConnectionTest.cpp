// The phone link end to end: a real WebSocket client on 127.0.0.1 against the server, with
// time simulated. Connections, the hello, the frame rules and the request-id registry.

#include "core/codec/JSONText.h"
#include "core/protocol/ServerMessage.h"
#include "host/server/ClientConnection.h"
#include "tests/host/server/PhoneLinkFixture.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/RawWebSocketClient.h"

#include <QtCore/QCryptographicHash>
#include <QtNetwork/QTcpSocket>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

// Runs against a server that is already listening when the body of a test begins. A test that
// needs other start options makes a new server and starts it again.
class PhoneLinkConnectionTest : public PhoneLinkFixture {
protected:
    void SetUp() override { startServer(); }

    // A "client.ping" request of exactly `size` bytes, padded with spaces.
    static QByteArray pingOfSize(std::size_t size, const std::string& id) {
        // JSON allows spaces before a closing brace, so the padding changes the size of the frame
        // and nothing else. That lets a test sit exactly on a limit.
        QByteArray frame = QByteArray::fromStdString(R"({"jsonrpc":"2.0","id":")" + id + R"(","method":"client.ping")");
        // The 1 taken off keeps room for the closing brace. With the id "fits" the opening part is
        // 51 bytes, so for 65536 there are 65484 spaces and one brace. `size` must be at least one
        // more than the opening part, or the frame comes out longer than asked.
        frame += QByteArray(static_cast<qsizetype>(size) - frame.size() - 1, ' ');
        frame += '}';
        return frame;
    }
};

TEST_F(PhoneLinkConnectionTest, HelloComesFirstAndOnceThenTheChallenge) {
    auto phone = connectPhone();
    // Sent without waiting for the hello, to show that an early request cannot get its answer in
    // ahead of the greeting.
    phone->request("client.ping");
    phone->notification("event.auth_challenge");
    // "r1" is the id the phone gave to the ping above, which named none. With this answer in, the
    // order of the first frames is settled.
    phone->response("r1");
    const auto kinds = phone->frameKinds();
    // Guards the two index accesses that follow.
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], "event.protocol_hello");
    EXPECT_EQ(kinds[1], "event.auth_challenge");
    EXPECT_EQ(std::ranges::count(kinds, "event.protocol_hello"), 1);

    const JSONObject hello = phone->notification("event.protocol_hello");
    // The whole object is compared, so a feature that is added, removed or changed has to be
    // changed here too. Phones read these limits to know what they may send.
    const JSONObject features{
        {"maxMessageBytes", 1000000},
        {"maxInFlightRequests", 32},
        {"maxInlineMediaBytes", 262144},
        {"maxMediaBytes", 26214400},
        {"supportedMediaTransports", JSONArray{"inline_base64", "chunked_json"}},
        {"supportedMimeTypes",
         JSONArray{"audio/aac", "audio/mp4", "audio/mpeg", "audio/wav", "image/jpeg", "image/png", "image/webp"}},
        {"deploymentProfile", "local_host"},
        {"authModes", JSONArray{"pin_challenge"}},
        {"capabilityProfiles", JSONArray{"full_host_features"}},
    };
    EXPECT_EQ(hello,
              (JSONObject{
                  {"protocolVersion", "1.0"}, {"rpcEnabled", true}, {"legacyEnabled", false}, {"features", features}}));
}

TEST_F(PhoneLinkConnectionTest, TheHostedServiceProfileIsAnnouncedInAnyLetterCase) {
    // Set after the server has started, so the test also relies on the profile being read later
    // than that, no earlier than the connection.
    qputenv("CORVANE_DEPLOYMENT_PROFILE", "Hosted_SERVICE");
    auto phone = connectPhone();
    const JSONObject features = phone->notification("event.protocol_hello").find("features")->asObject();
    // The variable belongs to the whole process and would reach the tests that follow. It is
    // removed as soon as the hello is in.
    qunsetenv("CORVANE_DEPLOYMENT_PROFILE");
    // Mixed case was given and the lower-case form is announced, so phones have one spelling to
    // compare with.
    EXPECT_EQ(*features.find("deploymentProfile"), JSONValue("hosted_service"));
    EXPECT_EQ(*features.find("authModes"), JSONValue(JSONArray{"service_token"}));
    EXPECT_EQ(*features.find("capabilityProfiles"), JSONValue(JSONArray{"ui_render_only", "full_host_features"}));
}

TEST_F(PhoneLinkConnectionTest, FramesThatAreNoRequestsGetTheirErrorsOrNothing) {
    auto phone = pairedPhone();
    LogCapture log;
    // A batch has no id of its own, so the error comes without one, even though the request inside
    // it has the id "a".
    phone->sendText(R"([{"jsonrpc":"2.0","id":"a","method":"client.ping"}])");
    EXPECT_EQ(errorOf(phone->responseWithoutID()),
              (JSONObject{{"code", -32600},
                          {"message", "Batch requests are not supported"},
                          {"data", JSONObject{{"domainCode", "batch_not_supported"}}}}));

    // The name of the unknown method comes back under "details", while the message stays the same
    // for any method.
    phone->request("client.nothing", std::nullopt, "unknown");
    EXPECT_EQ(errorOf(phone->response("unknown")),
              (JSONObject{{"code", -32601},
                          {"message", "Method not found"},
                          {"data", JSONObject{{"domainCode", "method_not_found"}, {"details", "client.nothing"}}}}));
    // The method decides the message: "type" in the params cannot turn an execute into a ping.
    phone->request("client.execute", JSONObject{{"type", "ping"}}, "params");
    // The code shows that the params were read as those of an execute, which lacks its button. Had
    // "type" decided, the answer would be a pong.
    const JSONObject badParams = errorOf(phone->response("params"));
    EXPECT_EQ(*badParams.find("code"), JSONValue(-32602));
    EXPECT_EQ(*badParams.find("data")->find("domainCode"), JSONValue("invalid_params"));

    // Ids have to be strings. A number is not taken over into the answer, so the phone gets an
    // error without an id.
    phone->sendText(R"({"jsonrpc":"2.0","id":7,"method":"client.ping"})");
    const JSONObject numericID = errorOf(phone->responseWithoutID());
    EXPECT_EQ(*numericID.find("code"), JSONValue(-32600));
    EXPECT_EQ(*numericID.find("message"), JSONValue("Invalid request"));
    // The version is wrong but the id is a readable string, so this error can carry it, unlike the
    // one before.
    phone->sendText(R"({"jsonrpc":"1.0","id":"old","method":"client.ping"})");
    EXPECT_EQ(*errorOf(phone->response("old")).find("data")->find("domainCode"), JSONValue("invalid_request"));

    // A notification, an object without "jsonrpc", other JSON and bytes that are not JSON: no reply.
    const auto before = phone->frames().size();
    phone->sendText(R"({"jsonrpc":"2.0","method":"client.ping"})");
    phone->sendText(R"({"id":"x","method":"client.ping"})");
    phone->sendText("42");
    phone->sendText("not json");
    // The ping marks the end of the silent frames. Frames are handled in order, so once it is
    // answered, exactly one new frame means that the four before it got none.
    phone->request("client.ping", std::nullopt, "after");
    phone->response("after");
    EXPECT_EQ(phone->frames().size(), before + 1);
    // Of the four, the notification is the one checked in the log, so the sender's mistake can be
    // found although nothing is sent back.
    EXPECT_TRUE(log.contains("Ignoring unsupported client notification method: client.ping"));
    EXPECT_TRUE(phone->connected());
}

// An id as long as a frame would be kept for 30 s and sent back: it is refused before it is
// kept, and the answer does not repeat it.
TEST_F(PhoneLinkConnectionTest, ARequestIdOverTheLimitIsRefusedWithoutBeingRepeated) {
    auto phone = pairedPhone();
    // One byte over the limit of 256.
    phone->request("client.ping", std::nullopt, std::string(257, 'x'));
    EXPECT_EQ(errorOf(phone->responseWithoutID()),
              (JSONObject{{"code", -32600},
                          {"message", "Request id too long"},
                          {"data", JSONObject{{"domainCode", "request_id_too_long"},
                                              {"details", "A request id holds at most 256 bytes"}}}}));
    // Exactly 256 bytes are still accepted, and the answer carries the id in full.
    const std::string longest(256, 'y');
    phone->request("client.ping", std::nullopt, longest);
    EXPECT_EQ(resultOf(phone->response(longest)), (JSONObject{{"pong", true}}));
}

TEST_F(PhoneLinkConnectionTest, BinaryFramesAreReadLikeText) {
    auto phone = connectPhone();
    // This phone has not authenticated, so the test also shows that a ping is answered before
    // pairing.
    phone->sendBinary(R"({"jsonrpc":"2.0","id":"bin","method":"client.ping"})");
    EXPECT_EQ(resultOf(phone->response("bin")), (JSONObject{{"pong", true}}));
}

TEST_F(PhoneLinkConnectionTest, AFrameOverAMillionBytesIsDroppedAndTheConnectionStays) {
    auto phone = pairedPhone();
    LogCapture log;
    // Both frames go out without a wait in between. The answer to the second shows that the first
    // was skipped without holding up the ones behind it.
    phone->sendText(pingOfSize(1'000'001, "big"));
    phone->sendText(pingOfSize(1'000'000, "limit"));
    EXPECT_EQ(resultOf(phone->response("limit")), (JSONObject{{"pong", true}}));
    EXPECT_TRUE(phone->connected());
    EXPECT_TRUE(log.contains("Message too large: 1000001 bytes, max allowed: 1000000"));
    EXPECT_EQ(std::ranges::count(phone->frameKinds(), "response"), 2);  // the authentication and "limit"
}

// Frames the host cannot read as requests are dropped without an answer, as bytes that are not
// JSON and objects without "jsonrpc" are; the connection stays and is answered afterwards.
TEST_F(PhoneLinkConnectionTest, HostileFramesAreDroppedAndTheConnectionStays) {
    auto phone = pairedPhone();
    // Balanced JSON whose only fault is its depth: 129 nested objects in the params, and the
    // request itself around them.
    QByteArray deep = R"({"jsonrpc":"2.0","id":"deep","method":"client.ping","params":)";
    for (int level = 0; level < 129; ++level) deep += R"({"a":)";
    deep += "1" + QByteArray(129, '}') + "}";
    // After the deep frame come a number beyond the range of a double, half of a surrogate pair,
    // text after the end of the object, and an object without any members. The last two are too
    // long for a request but not for the WebSocket layer: 4194304 is 4 x 1024 x 1024, the largest
    // message it lets through.
    const QByteArray frames[] = {
        deep,
        R"({"jsonrpc":"2.0","id":"big","method":"client.ping","params":{"n":1e400}})",
        R"({"jsonrpc":"2.0","id":"lone","method":"client.ping","params":{"s":"\ud800"}})",
        R"({"jsonrpc":"2.0","id":"trailing","method":"client.ping"} garbage)",
        "{}",
        pingOfSize(1'500'000, "mega"),
        pingOfSize(4'194'304, "largest"),
    };
    // Each frame is followed by a ping on the same connection. One new frame in total means the
    // ping was answered and the bad frame was not. Only the first 80 bytes go into a failure
    // message, as some frames are megabytes long.
    for (const QByteArray& frame : frames) {
        const auto before = phone->frames().size();
        phone->sendText(frame);
        const std::string after = phone->request("client.ping");
        EXPECT_EQ(resultOf(phone->response(after)), (JSONObject{{"pong", true}})) << frame.left(80).toStdString();
        EXPECT_EQ(phone->frames().size(), before + 1) << frame.left(80).toStdString();
    }
    EXPECT_TRUE(phone->connected());
}

// A connection that has not authenticated may send 64 KiB; a message announcing more ends it
// at once with 1009, long before the authentication deadline.
TEST_F(PhoneLinkConnectionTest, BeforeAuthenticatingAMessageOverTheBudgetEndsTheConnectionAtOnce) {
    auto fits = connectPhone();
    // 65536 bytes exactly are within the budget, so the limit itself is allowed.
    fits->sendText(pingOfSize(64 * 1024, "fits"));
    EXPECT_EQ(resultOf(fits->response("fits")), (JSONObject{{"pong", true}}));

    auto over = connectPhone();
    // One byte more, on a fresh connection because the first has already spent its budget.
    over->sendText(pingOfSize(64 * 1024 + 1, "over"));
    EXPECT_TRUE(over->waitForDisconnect());
    EXPECT_EQ(over->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

    // Once paired, the limits are the link's own.
    auto paired = pairedPhone();
    // About fifteen times what was too much before pairing, now accepted as an ordinary request.
    paired->sendText(pingOfSize(1'000'000, "paired"));
    EXPECT_EQ(resultOf(paired->response("paired")), (JSONObject{{"pong", true}}));
}

TEST_F(PhoneLinkConnectionTest, MessagesOverFourMebibytesAreRefusedByTheWebSocketLayer) {
    auto phone = pairedPhone();
    // One byte over 4 MiB. The phone is paired, so the smaller budget before authentication plays
    // no part. A message of 4194304 bytes is merely dropped; this one costs the connection.
    phone->sendText(pingOfSize(4'194'305, "huge"));
    EXPECT_TRUE(phone->waitForDisconnect());
}

TEST_F(PhoneLinkConnectionTest, ARepeatedIdIsRefusedFor30SecondsAfterItFinished) {
    auto phone = pairedPhone();
    phone->request("client.ping", std::nullopt, "same");
    // The answer is awaited so that the first request has finished. The 30 seconds count from
    // there, not from when it was sent.
    phone->response("same");
    phone->request("client.ping", std::nullopt, "same");
    EXPECT_EQ(errorOf(phone->response("same")),
              (JSONObject{{"code", -32021},
                          {"message", "Duplicate request id"},
                          {"data", JSONObject{{"domainCode", "duplicate_request_id"}}}}));
    // At exactly 30 seconds the id is still taken.
    clock.advance(30s);
    phone->request("client.ping", std::nullopt, "same");
    EXPECT_EQ(*errorOf(phone->response("same")).find("code"), JSONValue(-32021));
    // One millisecond later it is free. The two refused attempts did not start the period again,
    // or this would be refused too.
    clock.advance(1ms);
    phone->request("client.ping", std::nullopt, "same");
    EXPECT_EQ(resultOf(phone->response("same")), (JSONObject{{"pong", true}}));
}

TEST_F(PhoneLinkConnectionTest, AThirtyThirdRequestInFlightIsRefused) {
    // Loading a test configuration is used because a request can be held open with it. It needs a
    // server started in test mode, which takes the place of the one from `SetUp`.
    makeServer({"--test-mode"});
    startServer();
    home.writeFile(".corvane/test.yaml", "version: 1\n");
    std::vector<std::string> loads;
    // The path is recorded before the coroutine suspends, so the size of `loads` tells how many
    // requests the server is holding at that moment.
    server->requestServices().onLoadTestConfig =
        [&](std::string path) -> QCoro::Task<std::expected<void, ConfigError>> {
        loads.push_back(path);
        co_await clock.sleep(1min);  // held until the test advances the clock
        co_return std::expected<void, ConfigError>{};
    };
    auto phone = pairedPhone();
    const std::string first = phone->request("client.load_test_config", JSONObject{{"path", "~/.corvane/test.yaml"}});
    // Thirty more after the first make 31, which leaves one of the 32 places for the request to
    // cancel.
    for (int index = 1; index < 31; ++index) {
        phone->request("client.load_test_config", JSONObject{{"path", "~/.corvane/test.yaml"}});
    }
    ASSERT_TRUE(waitUntil([&] { return loads.size() == 31; }));
    // The 32nd request in flight asks about one of them, and about itself.
    phone->request("client.cancel_request", JSONObject{{"requestId", first}}, "cancel");
    // A load that is running cannot be cancelled. The answer ends the cancel request and gives its
    // place back.
    EXPECT_EQ(resultOf(phone->response("cancel")),
              (JSONObject{{"canceled", false}, {"reason", "request_not_cancellable"}}));
    phone->request("client.load_test_config", JSONObject{{"path", "~/.corvane/test.yaml"}}, "32");
    // Waiting until the load has begun makes sure that all 32 places are taken before the next
    // request arrives.
    ASSERT_TRUE(waitUntil([&] { return loads.size() == 32; }));
    // Even a ping, which needs no time, is refused while the places are full.
    phone->request("client.ping", std::nullopt, "33");
    EXPECT_EQ(errorOf(phone->response("33")),
              (JSONObject{{"code", -32003},
                          {"message", "Too many in-flight requests"},
                          {"data", JSONObject{{"domainCode", "too_many_in_flight_requests"}}}}));
    // All held loads wait for the same minute and are released together. Once the last has
    // answered, the first is no longer known, so the reason changes from "not cancellable" to "not
    // found".
    clock.advance(1min);
    EXPECT_EQ(*resultOf(phone->response("32")).find("success"), JSONValue(true));
    phone->request("client.cancel_request", JSONObject{{"requestId", first}}, "late");
    EXPECT_EQ(resultOf(phone->response("late")), (JSONObject{{"canceled", false}, {"reason", "request_not_found"}}));
}

TEST_F(PhoneLinkConnectionTest, AnEleventhConnectionIsRefusedAndAPlaceFreesUp) {
    std::vector<std::unique_ptr<TestPhone>> phones;
    // All ten are paired, because from one address only three may stay unauthenticated; otherwise
    // that limit would be met before the one under test.
    for (int index = 0; index < 10; ++index) phones.push_back(pairedPhone());
    LogCapture log;
    TestPhone eleventh(server->port());
    EXPECT_FALSE(eleventh.connected());
    EXPECT_TRUE(log.contains("[AUDIT] Connection rejected: max connections (10) reached"));

    phones.front()->socket().close();
    // Closing on the phone's side is not enough: the place is free only when the server has let go
    // of the connection.
    ASSERT_TRUE(waitUntil([&] { return server->configRecipients().size() == 9; }));
    TestPhone replacement(server->port());
    EXPECT_TRUE(replacement.connected());
}

TEST_F(PhoneLinkConnectionTest, OneAddressHoldsAtMostThreePlacesOfConnectionsThatHaveNotAuthenticated) {
    std::vector<std::unique_ptr<TestPhone>> waiting;
    // These stay connected without pairing and fill the three places of 127.0.0.1.
    for (int index = 0; index < 3; ++index) waiting.push_back(connectPhone());
    LogCapture log;
    EXPECT_FALSE(TestPhone(server->port()).connected());
    EXPECT_TRUE(log.contains("[AUDIT] Connection rejected: 3 connections from 127.0.0.1 have not authenticated"));

    // Another machine gets a place, and so does this one once one of its phones has paired.
    RawWebSocketClient other(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.connectTo(server->port()));
    EXPECT_TRUE(other.waitForUpgrade());
    // Pairing moves this phone out of the count. Two are left waiting, and the next connection is
    // the third.
    EXPECT_EQ(waiting.front()->authenticate(server->pairingCode()), (JSONObject{{"success", true}}));
    EXPECT_TRUE(TestPhone(server->port()).connected());
}

TEST_F(PhoneLinkConnectionTest, TwentyConnectionsAMinuteAreAdmittedOnTheMonotonicClock) {
    for (int index = 0; index < 20; ++index) {
        auto phone = connectPhone();
        phone->socket().close();
        // Each connection is gone before the next is made, so neither the limit of three waiting
        // nor that of ten in all can be what refuses the last one.
        ASSERT_TRUE(waitUntil([&] { return server->configRecipients().empty(); }));
    }
    LogCapture log;
    EXPECT_FALSE(TestPhone(server->port()).connected());
    EXPECT_TRUE(log.contains("[AUDIT] Connection rejected: rate limit exceeded"));
    clock.advance(60s);  // the first was accepted exactly 60 s ago: it still counts
    EXPECT_FALSE(TestPhone(server->port()).connected());
    // The simulated clock stood still during the loop, so all twenty count as accepted at the same
    // moment and drop out together here.
    clock.advance(1ms);
    EXPECT_TRUE(TestPhone(server->port()).connected());
}

TEST_F(PhoneLinkConnectionTest, AConnectionNotAuthenticatedWithinAMinuteIsClosed) {
    auto idle = connectPhone();
    auto paired = pairedPhone();
    clock.advance(59s);
    // Gives the server a real chance to close the connection too early; without it the check would
    // pass simply because nothing had run.
    processEventsFor(50ms);
    EXPECT_TRUE(idle->connected());
    LogCapture log;
    // Completes the 60 seconds, and the deadline is met at exactly that value.
    clock.advance(1s);
    EXPECT_TRUE(idle->waitForDisconnect());
    EXPECT_EQ(idle->socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(log.contains("Connection closed: not authenticated within 60 s"));
    // A second minute passes for the paired phone, which shows that authenticating ended its
    // deadline and did not just put it off.
    clock.advance(60s);
    processEventsFor(50ms);
    EXPECT_TRUE(paired->connected());
    EXPECT_EQ(server->configRecipients().size(), 1u);
}

TEST_F(PhoneLinkConnectionTest, AFrameAnnouncingMoreThanFourMebibytesEndsTheConnectionAtItsHeader) {
    // A raw client is needed because it can announce a length it never sends. The header promises
    // 1 GiB (1 shifted by 30) and 4096 bytes follow, so the server must decide by the header
    // alone: the rest would never come.
    RawWebSocketClient client;
    // Sent in one write with the handshake: the server has it in hand before it answers, and
    // the limit holds from that first frame on.
    client.startConnecting(server->port(),
                           RawWebSocketClient::frameHeader(std::uint64_t{1} << 30) + QByteArray(4096, 'x'));
    EXPECT_TRUE(client.waitForDisconnect());
    EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // The server must also drop its own record of the connection, or the place would stay taken.
    EXPECT_TRUE(waitUntil([&] { return server->configRecipients().empty(); }));
}

TEST_F(PhoneLinkConnectionTest, BeforeAuthenticatingAConnectionMaySendFortyMessagesAMinute) {
    auto phone = connectPhone();
    // Exactly forty, with ids from "p0" to "p39". They are short, so the limit of 65536 bytes is
    // not the one being tested.
    for (int index = 0; index < 40; ++index) phone->request("client.ping", std::nullopt, "p" + std::to_string(index));
    EXPECT_EQ(resultOf(phone->response("p39")), (JSONObject{{"pong", true}}));
    LogCapture log;
    // The forty-first message is not answered; it ends the connection.
    phone->request("client.ping", std::nullopt, "one too many");
    EXPECT_TRUE(phone->waitForDisconnect());
    EXPECT_EQ(phone->socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(log.contains("[AUDIT] Connection closed: more than 40 messages or 65536 bytes before authentication"));

    // A paired phone is not counted.
    auto paired = pairedPhone();
    // More than twice the limit, with the clock standing still, so no new minute can explain why
    // all are accepted.
    for (int index = 0; index < 100; ++index) paired->request("client.ping", std::nullopt, "a" + std::to_string(index));
    EXPECT_EQ(resultOf(paired->response("a99")), (JSONObject{{"pong", true}}));
}

TEST_F(PhoneLinkConnectionTest, APhoneThatReadsNothingIsNoLongerReadAndClosedWhenItStaysSo) {
    LogCapture log;
    RawWebSocketClient client;
    ASSERT_TRUE(client.connectTo(server->port()));
    ASSERT_TRUE(client.authenticate(server->pairingCode()));
    // A picture of 256 KiB, stored, comes back with every "client.media_get" as 350 KB of base64.
    const QByteArray picture(262'144, 'p');
    // Size and hash are announced before the data, and the server answers with the id that the
    // chunks below have to name.
    client.request("client.media_put_init",
                   R"({"kind":"image","mimeType":"image/png","sizeBytes":262144,"sha256":")" +
                       QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex().toStdString() + R"("})");
    const auto init = client.waitForMessage("transferId");
    ASSERT_TRUE(init);
    const std::string transfer = parseJSON(init->toStdString())->find("result")->find("transferId")->asString();
    // Four chunks of 65536 bytes make up the 262144 announced. Index 3, for example, starts at
    // byte 196608 and ends with the picture.
    for (int index = 0; index < 4; ++index) {
        client.request("client.media_put_chunk",
                       R"({"transferId":")" + transfer + R"(","index":)" + std::to_string(index) +
                           R"(,"dataBase64":")" + picture.mid(index * 65536, 65536).toBase64().toStdString() + R"("})");
    }
    client.request("client.media_put_complete", R"({"transferId":")" + transfer + R"("})");
    // The closing quote is part of the search, so that a message with "mediaId" alone does not
    // match.
    const auto complete = client.waitForMessage("\"media\"");
    ASSERT_TRUE(complete);
    const std::string media =
        parseJSON(complete->toStdString())->find("result")->find("media")->find("mediaId")->asString();

    client.stopReading();
    const auto congested = [&] { return log.contains("Stopped reading from a client"); };
    // One answer is 349528 characters of base64, so twelve are just over 4194304 bytes. More are
    // needed in practice, because the socket buffers of the system fill first and what they hold
    // is not in the server's queue. The 200 only keeps a failing test from running forever.
    for (int index = 0; index < 200 && !congested(); ++index) {
        client.request("client.media_get", R"({"mediaId":")" + media + R"(","preferredTransport":"inline_base64"})");
        // The wait also runs the event loop, which lets the server read the request and queue its
        // answer.
        waitUntil(congested, 200ms);
    }
    ASSERT_TRUE(congested());
    // One second short of the allowed time, the connection has to be still there.
    clock.advance(ClientConnection::congestionGrace - 1s);
    processEventsFor(50ms);
    EXPECT_EQ(server->configRecipients().size(), 1u);
    // The last second completes the period. The client has read nothing meanwhile, so the queue
    // could not drain.
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return server->configRecipients().empty(); }));
    EXPECT_TRUE(log.contains("[AUDIT] Connection closed: its outgoing queue stayed over 4194304 bytes for 10 s"));
}

TEST_F(PhoneLinkConnectionTest, AHandshakeNotCompletedInTimeEndsTheConnection) {
    // A bare TCP socket that never sends the WebSocket handshake.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(silent.waitForConnected(5000));
    // The connection takes a place even before the handshake, which is why it must not be allowed
    // to wait without end.
    ASSERT_TRUE(waitUntil([&] { return server->configRecipients().size() == 1; }));
    // The handshake has its own deadline of 10 seconds, well before the minute given for
    // authentication.
    clock.advance(10s);
    EXPECT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return server->configRecipients().empty(); }));
}

TEST_F(PhoneLinkConnectionTest, TheTransportDeliversToConnectedPhonesAndRecordsTheirKinds) {
    auto paired = pairedPhone();
    auto waiting = connectPhone();
    ASSERT_TRUE(waitUntil([&] { return server->configRecipients().size() == 2; }));
    // A copy taken at this moment. The calls below do not change it, so the list is fetched again
    // to see their effect.
    const auto recipients = server->configRecipients();
    const auto pairedEntry = std::ranges::find_if(recipients, &ConfigRecipient::isAuthenticated);
    // Has to stop the test on failure, because the entry is dereferenced from here on.
    ASSERT_NE(pairedEntry, recipients.end());
    EXPECT_EQ(std::ranges::count_if(recipients, &ConfigRecipient::isAuthenticated), 1);

    // Two separate calls for one phone: the kinds add up, and the second does not replace the
    // first. The call for an unknown id after them is ignored.
    server->markSectionDataSent({SectionType::dock}, pairedEntry->id);
    server->markSectionDataSent({SectionType::tabs}, pairedEntry->id);
    server->markSectionDataSent({SectionType::spaces}, QUuid::createUuid());  // nobody: nothing
    const auto updated = server->configRecipients();
    EXPECT_EQ(std::ranges::find(updated, pairedEntry->id, &ConfigRecipient::id)->sectionKindsSent,
              (std::set{SectionType::dock, SectionType::tabs}));

    // Delivery goes to one connection by its id, in contrast to the broadcast below.
    server->deliver({ServerMessage::GroupUpdated{"tools", true}}, pairedEntry->id);
    EXPECT_EQ(paired->notification("event.group_updated"), (JSONObject{{"groupId", "tools"}, {"collapsed", true}}));

    server->broadcastContextUpdate(MacContext{.frontmostApp = "org.example.editor"});
    EXPECT_EQ(paired->notification("event.context_update"),
              (JSONObject{{"context", JSONObject{{"frontmostApp", "org.example.editor"}}}}));
    // The paired phone already has its event. The extra time lets one sent by mistake to the
    // unauthenticated phone arrive before its absence is checked.
    processEventsFor(50ms);
    EXPECT_FALSE(waiting->hasNotification("event.context_update"));
}

}  // namespace
}  // namespace corvane::host_test
