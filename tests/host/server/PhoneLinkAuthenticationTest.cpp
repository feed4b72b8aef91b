// Pairing-code challenges, their limits and sessions, end to end over the WebSocket with time
// simulated; and where the pairing code comes from.

#include "core/model/CryptoHelper.h"
#include "tests/host/server/PhoneLinkFixture.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/LogCapture.h"

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

const JSONObject authenticationFailed{{"success", false}, {"error", "Authentication failed"}};
// The text speaks of five minutes, which is the 300 s the lockout tests step through.
const JSONObject lockedOut{{"success", false}, {"error", "Too many failed attempts. Try again in 5 minutes."}};
const JSONObject globallyLimited{{"success", false}, {"error", "Too many authentication attempts. Try again later."}};

class PhoneLinkAuthenticationTest : public PhoneLinkFixture {
protected:
    void SetUp() override { startServer(); }

    // Answers the pending challenge wrongly; returns the outcome.
    static JSONObject answerWrongly(TestPhone& phone) { return phone.authenticate("000000"); }

    // Answers the last challenge the phone has seen, with the server's current code, and does not
    // wait for a new one. After a lockout or the global limit no new challenge comes, so waiting
    // for one would not work there.
    JSONObject authenticateAgain(TestPhone& phone) {
        const std::string id = phone.request(
            "client.authenticate",
            JSONObject{{"response",
                        CryptoHelper::computeAuthResponse(phone.lastNonce().value_or(""), server->pairingCode())}});
        return resultOf(phone.response(id));
    }
};

// Follows a whole login: the challenge, the computed answer, the success, and then the manifest
// and the first page, which arrive without a request.
TEST_F(PhoneLinkAuthenticationTest, TheRightAnswerOpensTheSessionAndBringsTheDeck) {
    auto phone = connectPhone();
    const std::string nonce = phone->notification("event.auth_challenge").find("nonce")->asString();
    // The nonce has the shape of a UUID in upper case: 32 hexadecimal digits and four hyphens make
    // 36 characters.
    EXPECT_EQ(nonce.size(), 36u);
    EXPECT_EQ(QString::fromStdString(nonce), QString::fromStdString(nonce).toUpper());
    const std::string id =
        phone->request("client.authenticate",
                       JSONObject{{"response", CryptoHelper::computeAuthResponse(nonce, server->pairingCode())}});
    EXPECT_EQ(resultOf(phone->response(id)), (JSONObject{{"success", true}}));
    const JSONObject manifest = phone->notification("event.manifest");
    EXPECT_EQ(*manifest.find("manifest")->find("pages")->asArray().at(0).find("id"), JSONValue("home"));
    EXPECT_EQ(*phone->notification("event.page_content").find("pageId"), JSONValue("home"));
    EXPECT_EQ(server->connectedClientCount(), 1);

    // A second answer on the open session: a new challenge, the session stays.
    EXPECT_EQ(authenticateAgain(*phone),
              (JSONObject{{"success", false}, {"error", "Session expired. Please try again."}}));
    phone->notification("event.auth_challenge");
    EXPECT_EQ(server->connectedClientCount(), 1);
}

TEST_F(PhoneLinkAuthenticationTest, AWrongAnswerGetsANewChallengeAndTheOldAnswerNoLongerCounts) {
    auto phone = connectPhone();
    const std::string first = phone->notification("event.auth_challenge").find("nonce")->asString();
    // Computed now, while the first challenge is still the current one. It would have been
    // accepted if it had been sent before the wrong answer.
    const std::string rightForFirst = CryptoHelper::computeAuthResponse(first, server->pairingCode());
    phone->request("client.authenticate", JSONObject{{"response", "wrong"}}, "wrong");
    EXPECT_EQ(resultOf(phone->response("wrong")), authenticationFailed);
    const std::string second = phone->notification("event.auth_challenge").find("nonce")->asString();
    EXPECT_NE(second, first);
    // The code behind this answer is right and only its nonce is out of date, so the failure shows
    // that a new challenge replaces the old one.
    phone->request("client.authenticate", JSONObject{{"response", rightForFirst}}, "stale");
    EXPECT_EQ(resultOf(phone->response("stale")), authenticationFailed);
    EXPECT_EQ(server->connectedClientCount(), 0);
}

// A connection that never authenticated is closed after 60 s, so the lockout is shown on one
// that did and was then challenged again.
TEST_F(PhoneLinkAuthenticationTest, FiveFailuresLockAConnectionOutFor300Seconds) {
    auto phone = pairedPhone();
    // A new code ends the session and brings a challenge but leaves the connection open, which
    // gives a connection that can fail for longer than 60 s.
    server->regeneratePairingCode();
    for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(answerWrongly(*phone), authenticationFailed);
    phone->notification("event.auth_challenge");  // the one after the fifth failure
    // The fifth failure is still answered as a plain one; the lock shows from the sixth answer on,
    // even though that one is right.
    EXPECT_EQ(authenticateAgain(*phone), lockedOut);
    EXPECT_FALSE(phone->hasNotification("event.auth_challenge"));  // no new challenge
    // The refused answer just sent does not prolong the lock, which runs from the last real
    // failure; otherwise the step to 300 s below would not open it.
    clock.advance(299s);
    EXPECT_EQ(authenticateAgain(*phone), lockedOut);
    clock.advance(1s);  // 300 s after the last failure the lock is off
    EXPECT_EQ(authenticateAgain(*phone), (JSONObject{{"success", true}}));
}

TEST_F(PhoneLinkAuthenticationTest, AfterTheLockoutAWrongAnswerLocksAgainAndAReconnectStartsAfresh) {
    auto phone = pairedPhone();
    server->regeneratePairingCode();
    for (int attempt = 0; attempt < 5; ++attempt) answerWrongly(*phone);
    clock.advance(300s);
    // The end of the lock does not clear the count of failures, so a single wrong answer is enough
    // to lock the connection again, and the right one after it is refused.
    EXPECT_EQ(answerWrongly(*phone), authenticationFailed);
    EXPECT_EQ(authenticateAgain(*phone), lockedOut);

    phone->socket().close();
    // The old connection has to be gone from the server before the new one is made. The failures
    // belong to the connection, so the new one pairs at once, with no time having passed.
    ASSERT_TRUE(waitUntil([&] { return server->configRecipients().empty(); }));
    auto again = connectPhone();
    EXPECT_EQ(again->authenticate(server->pairingCode()), (JSONObject{{"success", true}}));
}

TEST_F(PhoneLinkAuthenticationTest, TenAttemptsAMinuteAcrossAllPhones) {
    auto first = connectPhone();
    auto second = connectPhone();
    // Four failures each stay below the five that would lock a connection, so it is the limit
    // across all phones that is reached.
    for (int attempt = 0; attempt < 4; ++attempt) answerWrongly(*first);
    for (int attempt = 0; attempt < 4; ++attempt) answerWrongly(*second);
    // The ninth attempt. Successful answers count towards the ten as well.
    EXPECT_EQ(first->authenticate(server->pairingCode()), (JSONObject{{"success", true}}));
    EXPECT_EQ(answerWrongly(*second), authenticationFailed);  // the tenth
    second->notification("event.auth_challenge");
    // This phone now has five failures and would be locked out too, but the global limit is
    // checked first and gives its own error.
    EXPECT_EQ(authenticateAgain(*second), globallyLimited);
    EXPECT_FALSE(second->hasNotification("event.auth_challenge"));

    clock.advance(30s);
    // Connects halfway through the minute, because a connection that has not authenticated is
    // closed after 60 s and this one has to be there when the window ends.
    auto third = connectPhone();
    clock.advance(30s);
    EXPECT_EQ(third->authenticate(server->pairingCode()), globallyLimited);  // the first ten are exactly 60 s old
    clock.advance(1ms);
    // The challenge that met the global limit was not used up by it and can be answered again once
    // the ten attempts have left the window.
    EXPECT_EQ(authenticateAgain(*third), (JSONObject{{"success", true}}));
}

TEST_F(PhoneLinkAuthenticationTest, RequestsBeforeAuthenticationGetMinus32001AndANewChallenge) {
    auto phone = connectPhone();
    const std::string before = phone->notification("event.auth_challenge").find("nonce")->asString();
    // The answer is right for the challenge on hand. It is kept back until the refused request has
    // replaced that challenge, and then it fails.
    const std::string stale = CryptoHelper::computeAuthResponse(before, server->pairingCode());
    const std::string id = phone->request("client.get_config");
    EXPECT_EQ(errorOf(phone->response(id)), (JSONObject{{"code", -32001},
                                                        {"message", "Authentication required"},
                                                        {"data", JSONObject{{"domainCode", "unauthorized"}}}}));
    EXPECT_NE(phone->notification("event.auth_challenge").find("nonce")->asString(), before);
    phone->request("client.authenticate", JSONObject{{"response", stale}}, "stale");
    EXPECT_EQ(resultOf(phone->response("stale")), authenticationFailed);
}

TEST_F(PhoneLinkAuthenticationTest, APingBeforeAuthenticationIsAnsweredAndReplacesTheChallenge) {
    auto phone = connectPhone();
    const std::string before = phone->notification("event.auth_challenge").find("nonce")->asString();
    const std::string id = phone->request("client.ping");
    // Unlike other requests, a ping needs no session: it gets its normal result instead of the
    // error -32001, though the new challenge follows all the same.
    EXPECT_EQ(resultOf(phone->response(id)), (JSONObject{{"pong", true}}));
    EXPECT_NE(phone->notification("event.auth_challenge").find("nonce")->asString(), before);
}

// Two limits are tested together. Each request comes exactly 300 s after the one before, which is
// still in time and starts the idle period anew; twelve of them add up to 3600 s, the last moment
// of the hour.
TEST_F(PhoneLinkAuthenticationTest, SessionsEndAfter300IdleSecondsOrAnHourBothBoundsIncluded) {
    auto phone = pairedPhone();
    for (int step = 0; step < 12; ++step) {
        clock.advance(300s);
        const std::string id = phone->request("client.get_config");
        EXPECT_EQ(resultOf(phone->response(id)), (JSONObject{{"accepted", true}})) << "step " << step;
    }
    // That was exactly one hour after authentication. A moment later the session is over.
    clock.advance(1ms);
    // Only a millisecond has passed since the last request, so it is the age of the session that
    // ends it and not idleness.
    const std::string late = phone->request("client.get_config");
    EXPECT_EQ(*errorOf(phone->response(late)).find("code"), JSONValue(-32001));
}

TEST_F(PhoneLinkAuthenticationTest, AnIdleSessionExpiresJustAfter300Seconds) {
    auto phone = pairedPhone();
    // One millisecond past the idle limit that the test above still accepts.
    clock.advance(300s + 1ms);
    const std::string id = phone->request("client.get_config");
    EXPECT_EQ(*errorOf(phone->response(id)).find("code"), JSONValue(-32001));
    phone->notification("event.auth_challenge");
    // The expired phone no longer counts as connected although its socket is still open and has
    // just been challenged.
    EXPECT_EQ(server->connectedClientCount(), 0);

    // A ping on an expired session is answered, then the phone is challenged again.
    auto other = pairedPhone();
    clock.advance(301s);
    const std::string ping = other->request("client.ping");
    EXPECT_EQ(resultOf(other->response(ping)), (JSONObject{{"pong", true}}));
    other->notification("event.auth_challenge");
    EXPECT_EQ(server->connectedClientCount(), 0);
}

// The phone sends nothing here, so the expiry comes from the server's timer and not from a request
// that finds the session too old.
TEST_F(PhoneLinkAuthenticationTest, ThePeriodicCleanupChallengesExpiredSessionsAndDropsOldLockouts) {
    auto phone = pairedPhone();
    LogCapture log;
    clock.advance(300s);  // the first cleanup: the session is exactly 300 s idle, still valid
    // Gives a challenge sent by mistake time to arrive; without this the check that there is none
    // could pass too early.
    processEventsFor(20ms);
    EXPECT_FALSE(phone->hasNotification("event.auth_challenge"));
    EXPECT_FALSE(log.contains("Expired"));
    // The second cleanup, at 600 s idle, finds the session past its limit. A session can thus
    // outlive the 300 s until a cleanup or a request notices.
    clock.advance(300s);
    phone->notification("event.auth_challenge");
    EXPECT_TRUE(log.contains("Expired 1 sessions"));
    EXPECT_TRUE(log.contains("Session expired, requiring re-auth"));
    EXPECT_EQ(server->connectedClientCount(), 0);
}

// All three phones lose their sessions at once, but their connections stay, so each can answer the
// new challenge where it is: with the old code in vain, with the new one successfully.
TEST_F(PhoneLinkAuthenticationTest, RegeneratingChallengesEveryPhoneAndTheOldCodeFails) {
    std::vector<std::unique_ptr<TestPhone>> phones;
    for (int index = 0; index < 3; ++index) phones.push_back(pairedPhone());
    EXPECT_EQ(server->connectedClientCount(), 3);
    const std::string oldCode = server->pairingCode();
    server->regeneratePairingCode();
    EXPECT_NE(server->pairingCode(), oldCode);
    // The keyring holds the new code straight away, so a restart would restore this one and not
    // the code that was replaced.
    EXPECT_EQ(keyring.item(keychain.service(), "savedPairingCode"), server->pairingCode());
    EXPECT_EQ(server->connectedClientCount(), 0);
    EXPECT_EQ(phones[0]->authenticate(oldCode), authenticationFailed);
    EXPECT_EQ(phones[1]->authenticate(server->pairingCode()), (JSONObject{{"success", true}}));
    phones[2]->notification("event.auth_challenge");
}

TEST_F(PhoneLinkAuthenticationTest, NoLogLineCarriesThePairingCode) {
    LogCapture log;
    auto phone = pairedPhone();
    server->regeneratePairingCode();
    phone->authenticate(server->pairingCode());
    makeServer({"--test-mode"});
    for (const auto& line : log.lines()) {
        EXPECT_FALSE(line.message.contains(QString::fromStdString(server->pairingCode())))
            << line.message.toStdString();
    }
    EXPECT_FALSE(log.contains("907815"));
}

// ---- Where the code comes from

class PairingCodeOriginTest : public PhoneLinkFixture {
protected:
    // Reads the keyring itself and not the server's copy. A missing entry is an empty optional,
    // which equals no code in the comparisons.
    std::optional<std::string> stored() const { return keyring.item(keychain.service(), "savedPairingCode"); }
};

// The code is settled when the server is constructed, so these tests look at the fixture's server
// without starting it.
TEST_F(PairingCodeOriginTest, ANewCodeIsSixDigitsAndSaved) {
    EXPECT_EQ(server->pairingCode().size(), 6u);
    EXPECT_TRUE(std::ranges::all_of(server->pairingCode(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_EQ(stored(), server->pairingCode());
    EXPECT_FALSE(server->pairingCodeStorageError());
}

TEST_F(PairingCodeOriginTest, TheKeyringsCodeIsRestoredAndOneOfAnotherLengthIgnored) {
    keyring.setItem(keychain.service(), "savedPairingCode", "424242");
    makeServer();
    EXPECT_EQ(server->pairingCode(), "424242");
    // One digit too few and one too many. In both cases the entry in the keyring is overwritten
    // with the newly made code.
    for (const std::string wrong : {"12345", "1234567"}) {
        keyring.setItem(keychain.service(), "savedPairingCode", wrong);
        makeServer();
        EXPECT_EQ(server->pairingCode().size(), 6u);
        EXPECT_EQ(stored(), server->pairingCode());
    }
}

TEST_F(PairingCodeOriginTest, TheLegacyCopyMovesIntoTheKeyringAndIsRemovedAfterTheSave) {
    (void)keyring.remove(keychain.service(), "savedPairingCode");
    // The fixture's first server has already saved a code of its own. That entry is removed above,
    // so that the next server finds only the legacy copy.
    userDefaults.setValue("savedPairingCode", "135790");
    userDefaults.sync();
    // The sync has written the settings file. It is made readable to others here so that the 0600
    // at the end can only come from the host.
    ASSERT_TRUE(setFilePermissions(userDefaults.fileName(), 0644));
    makeServer();
    EXPECT_EQ(server->pairingCode(), "135790");
    EXPECT_EQ(stored(), "135790");
    EXPECT_FALSE(userDefaults.contains("savedPairingCode"));
    EXPECT_EQ(filePermissions(userDefaults.fileName()), 0600u) << "the settings the host rewrites are the user's alone";
}

TEST_F(PairingCodeOriginTest, AFailedSaveKeepsTheLegacyCopyAndTheCodeAndSaysSo) {
    (void)keyring.remove(keychain.service(), "savedPairingCode");
    userDefaults.setValue("savedPairingCode", "135790");
    // Only writing fails, while reading still works: the server finds no entry, takes the legacy
    // code and then cannot save it. The legacy copy must stay in that case, as it would be the
    // only one left.
    keyring.setFailure(SimulatedSecretStore::Operation::write, SecretStoreFailure{7, "locked"});
    LogCapture log;
    makeServer();
    EXPECT_EQ(server->pairingCode(), "135790");
    EXPECT_EQ(userDefaults.value("savedPairingCode").toString(), "135790");
    ASSERT_TRUE(server->pairingCodeStorageError());
    EXPECT_TRUE(log.contains("Failed to store the pairing code in the keyring"));

    bool reported = false;
    QObject::connect(server.get(), &WebSocketServer::pairingCodeStorageErrorChanged, [&] { reported = true; });
    // With writing possible again, the next new code is saved, which clears the error and emits
    // the signal.
    keyring.setFailure(SimulatedSecretStore::Operation::write, std::nullopt);
    server->regeneratePairingCode();
    EXPECT_TRUE(reported);
    EXPECT_FALSE(server->pairingCodeStorageError());
}

// Only a copy that was moved into the keyring is deleted, so one that cannot be used as a code
// stays untouched.
TEST_F(PairingCodeOriginTest, ALegacyCopyOfAnotherLengthStaysAndANewCodeIsMade) {
    (void)keyring.remove(keychain.service(), "savedPairingCode");
    userDefaults.setValue("savedPairingCode", "12345");
    makeServer();
    EXPECT_NE(server->pairingCode(), "12345");
    EXPECT_EQ(userDefaults.value("savedPairingCode").toString(), "12345");
}

TEST_F(PairingCodeOriginTest, TestModeUsesTheSettingsCodeAndTouchesNoKeyring) {
    // The fixture's server has already used the keyring, so the counts are compared with these
    // starting values and not with zero.
    const int reads = keyring.calls(SimulatedSecretStore::Operation::read);
    const int writes = keyring.calls(SimulatedSecretStore::Operation::write);
    qputenv("CORVANE_TEST_MODE", "");
    makeServer();
    qunsetenv("CORVANE_TEST_MODE");
    // The variable is needed only while the server is constructed; it is unset right after so that
    // it does not reach later servers or tests.
    EXPECT_EQ(server->pairingCode(), "907815");
    EXPECT_EQ(keyring.calls(SimulatedSecretStore::Operation::read), reads);
    EXPECT_EQ(keyring.calls(SimulatedSecretStore::Operation::write), writes);

    // The coordinator is let go before the server it works with is replaced.
    coordinator.reset();
    // Test mode is switched on by the launch argument this time, as the variable is no longer set,
    // and the code comes from the settings given here instead of their default.
    server = std::make_unique<WebSocketServer>(
        configState,
        WebSocketServer::Platform{clock, random, keychain, userDefaults, diagnostics,
                                  QtTcpListener::factory(QHostAddress::LocalHost), paths.factory()},
        WebSocketServer::Settings{.launchArguments = {"corvane-host", "--test-mode"}, .testModePairingCode = "246810"});
    EXPECT_EQ(server->pairingCode(), "246810");
    EXPECT_EQ(keyring.calls(SimulatedSecretStore::Operation::write), writes);
}

}  // namespace
}  // namespace corvane::host_test
