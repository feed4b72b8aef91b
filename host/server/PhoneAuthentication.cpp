// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/model/CryptoHelper.h"
#include "core/protocol/ServerMessage.h"

#include "host/server/PhoneAuthentication.h"

#include "host/platform/base/RandomSource.h"
#include "host/server/ClientConnection.h"
#include "host/server/PairingCode.h"
#include "host/server/PeerLog.h"
#include "host/server/PhoneConnections.h"
#include "host/server/ServerLogging.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Compares every byte of equally long texts, whatever the earlier ones held.
bool secureCompare(std::string_view a, std::string_view b) {
    // Unequal lengths end the comparison at once. Otherwise the differing bits pile up: 'A' (0x41)
    // against 'C' (0x43) leaves 0x02, and no later equal byte can clear it.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

ServerMessage authResult(bool success, std::optional<std::string> error = std::nullopt) {
    return {ServerMessage::AuthResult{success, std::move(error)}};
}

}  // namespace

PhoneAuthentication::PhoneAuthentication(Services services, std::function<void(const QUuid&)> authenticated)
    : services_(services), authenticated_(std::move(authenticated)), limits_(services_.clock) {}

// The nonce is stored on the connection before it is sent, so the answer finds it there. A new
// challenge replaces the earlier nonce, and an answer computed from the old one no longer matches.
void PhoneAuthentication::challenge(ClientConnection& connection) {
    std::string nonce = newNonce();
    connection.setAuthNonce(nonce);
    connection.send({ServerMessage::AuthChallenge{std::move(nonce)}}, std::nullopt);
}

// Checks the global limit, then this connection's lockout, then that a nonce is outstanding. An
// attempt counts against the global limit once it has passed all three; after that, a right answer
// uses the nonce up and a wrong one replaces it, so one nonce is good for one answer.
void PhoneAuthentication::handleAuthenticate(ClientConnection& connection, const std::string& response,
                                             const std::string& requestID) {
    const QUuid& id = connection.id();
    if (limits_.isGlobalAuthRateLimited()) {
        connection.logSecurityEvent("Auth rejected: global rate limit");
        connection.send(authResult(false, "Too many authentication attempts. Try again later."), requestID);
        return;
    }
    if (limits_.isClientLockedOut(id)) {
        connection.logSecurityEvent("Auth attempt while locked out");
        connection.send(authResult(false, "Too many failed attempts. Try again in 5 minutes."), requestID);
        return;
    }
    const auto nonce = connection.authNonce();
    if (!nonce) {
        connection.logSecurityEvent("Auth attempt without challenge");
        // No nonce is outstanding, for example because the last right answer used it up. The phone
        // gets a refusal followed by a new challenge, and the attempt is recorded against neither
        // limit.
        std::string fresh = newNonce();
        connection.setAuthNonce(fresh);
        connection.send(authResult(false, "Session expired. Please try again."), requestID);
        connection.send({ServerMessage::AuthChallenge{std::move(fresh)}}, std::nullopt);
        return;
    }
    limits_.recordGlobalAuthAttempt();
    connection.logSecurityEvent("Auth attempt");
    // Stays false when the expected answer cannot be computed, so that case takes the failure path
    // below and is recorded as a failed attempt of this connection.
    bool answered = false;
    try {
        answered = secureCompare(response, CryptoHelper::computeAuthResponse(*nonce, services_.pairingCode.code()));
    } catch (const CryptoHelper::Unavailable& unavailable) {
        // The phone is refused as for a wrong answer; what is missing goes to the log.
        services_.log.critical(connection.source(), "Cannot check the answer: %s", unavailable.what());
    }
    if (answered) {
        // The state is complete before anyone hears of it: nonce used up, connection marked, count
        // refreshed, attempt recorded. The phone's answer goes out before authenticated_ runs, so
        // whatever the callback sends comes after it.
        connection.setAuthNonce(std::nullopt);
        connection.setAuthenticated(true);
        connection.setAuthenticatedAt(services_.clock.monotonicNow());
        connection.stampActivity();
        services_.connections.refreshAuthenticatedCount();
        limits_.recordAuthAttempt(id, true);
        connection.send(authResult(true), requestID);
        connection.logSecurityEvent("Auth successful");
        authenticated_(id);
        return;
    }
    std::string fresh = newNonce();
    connection.setAuthNonce(fresh);
    limits_.recordAuthAttempt(id, false);
    connection.send(authResult(false, "Authentication failed"), requestID);
    connection.send({ServerMessage::AuthChallenge{std::move(fresh)}}, std::nullopt);
    connection.logSecurityEvent("Auth failed, new challenge issued");
}

bool PhoneAuthentication::requireValidSession(ClientConnection& connection, std::string_view action,
                                              const std::string& requestID) {
    if (connection.isSessionValid()) return true;
    services_.log.critical(connection.source(), "Invalid session for %s", std::string(action).c_str());
    // The flag is cleared before the count is refreshed, so the connection drops out of the count.
    // The error answers the request itself; the challenge follows as a separate message.
    connection.setAuthenticated(false);
    services_.connections.refreshAuthenticatedCount();
    connection.sendRPCError(requestID, -32001, "Authentication required", "unauthorized");
    challenge(connection);
    return false;
}

void PhoneAuthentication::rechallenge(ClientConnection& connection) {
    connection.setAuthenticated(false);
    services_.connections.refreshAuthenticatedCount();
    challenge(connection);
}

void PhoneAuthentication::rechallengeAll() {
    for (const auto& [id, connection] : services_.connections.all()) {
        connection->setAuthenticated(false);
        challenge(*connection);
    }
    // One refresh after the loop signals the change of the count at most once, however many
    // connections lost their session.
    services_.connections.refreshAuthenticatedCount();
}

void PhoneAuthentication::expireSessions() {
    // The first pass reads the table and the second changes the connections it collected.
    // Connections that are not authenticated are skipped, as they have no session to expire.
    std::vector<ClientConnection*> expired;
    for (const auto& [id, connection] : services_.connections.all()) {
        if (!connection->isAuthenticated() || connection->isSessionValid()) continue;
        qCInfo(lcWebSocketServer, "Session expired for client %s",
               qUtf8Printable(id.toString(QUuid::WithoutBraces).toUpper()));
        expired.push_back(connection);
    }
    if (expired.empty()) return;
    for (ClientConnection* connection : expired) {
        connection->setAuthenticated(false);
        challenge(*connection);
        connection->logSecurityEvent("Session expired, requiring re-auth");
    }
    services_.connections.refreshAuthenticatedCount();
    qCInfo(lcWebSocketServer, "Expired %ld sessions", static_cast<long>(expired.size()));
}

// A random UUID in its canonical upper-case text.
std::string PhoneAuthentication::newNonce() {
    std::array<std::byte, 16> bytes;
    services_.random.fill(bytes);
    // The two masks set the version and variant bits of a random (version 4) UUID and leave the
    // other bits as drawn: 0xAB becomes 0x4B in byte 6, and 0xFF becomes 0xBF in byte 8.
    bytes[6] = (bytes[6] & std::byte{0x0F}) | std::byte{0x40};
    bytes[8] = (bytes[8] & std::byte{0x3F}) | std::byte{0x80};
    std::string text;
    text.reserve(36);
    char digits[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters with the hyphens.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(bytes[i]));
        text += digits;
    }
    return text;
}

}  // namespace corvane
