#pragma once

#include "host/server/AuthenticationLimits.h"

#include <QtCore/QUuid>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class Clock;
class ClientConnection;
class PairingCode;
class PeerLog;
class PhoneConnections;
class RandomSource;

// Proves that each connection knows the pairing code: the challenge (a random nonce) sent to
// every connection, "client.authenticate" with its global limit and per-connection lockout,
// the session a right answer opens, the gate in front of the requests that need one, and the
// expiry of sessions. The code is compared in constant time and never written anywhere.
// Main thread only.
class PhoneAuthentication {
public:
    struct Services {
        Clock& clock;
        RandomSource& random;
        PeerLog& log;
        const PairingCode& pairingCode;
        PhoneConnections& connections;
    };

    // `authenticated` is called for each connection that has just authenticated.
    PhoneAuthentication(Services services, std::function<void(const QUuid& connection)> authenticated);

    // Sends the connection a new challenge.
    void challenge(ClientConnection& connection);
    // "client.authenticate".
    void handleAuthenticate(ClientConnection& connection, const std::string& response, const std::string& requestID);
    // True when the connection's session is valid; otherwise answers -32001 to the request,
    // challenges the connection again and returns false.
    bool requireValidSession(ClientConnection& connection, std::string_view action, const std::string& requestID);
    // De-authenticates the connection and sends it a new challenge.
    void rechallenge(ClientConnection& connection);
    // De-authenticates every connection and challenges each again (a new pairing code).
    void rechallengeAll();
    // Challenges again every authenticated connection whose session has expired.
    void expireSessions();

    // Drops the lockouts that have run out; returns how many.
    std::size_t cleanupExpiredLockouts() { return limits_.cleanupExpiredLockouts(); }
    // Forgets the failures of a connection that ended.
    void forget(const QUuid& connection) { limits_.forget(connection); }
    // Forgets every attempt and lockout.
    void clearLimits() { limits_.clear(); }

private:
    std::string newNonce();

    Services services_;
    std::function<void(const QUuid&)> authenticated_;
    AuthenticationLimits limits_;
};

}  // namespace corvane
