/*
 * Presents the running server as a PhoneLinkStatus, so that its users depend on neither the
 * server's class nor its error type. Values are read from the server at each call and never
 * cached. Several server signals are merged into the single changed signal, after which a listener
 * reads again what it needs.
 */
#include "host/app/ServerPhoneLinkStatus.h"

#include "host/platform/base/Overloaded.h"
#include "host/server/WebSocketServer.h"

namespace corvane {

ServerPhoneLinkStatus::ServerPhoneLinkStatus(WebSocketServer& server, QObject* parent)
    : PhoneLinkStatus(parent), server_(server) {
    // The loop needs signals of one and the same signature. A value newly shown by this class
    // needs its signal in the list, or listeners keep the old one.
    for (auto signal :
         {&WebSocketServer::pairingCodeChanged, &WebSocketServer::runningChanged, &WebSocketServer::portChanged,
          &WebSocketServer::connectedClientCountChanged, &WebSocketServer::errorChanged}) {
        connect(&server, signal, this, &PhoneLinkStatus::changed);
    }
}

std::string ServerPhoneLinkStatus::pairingCode() const { return server_.pairingCode(); }

bool ServerPhoneLinkStatus::isRunning() const { return server_.isRunning(); }

int ServerPhoneLinkStatus::port() const { return server_.port(); }

int ServerPhoneLinkStatus::connectedClientCount() const { return server_.connectedClientCount(); }

std::optional<PhoneLinkError> ServerPhoneLinkStatus::error() const {
    const std::optional<ServerError>& error = server_.error();
    if (!error) return std::nullopt;
    using Error = PhoneLinkError;
    // visit must cover every alternative: a new kind of server error does not compile until it is
    // given a case here.
    return std::visit(
        Overloaded{
            [](const ServerError::FailedToStart& failed) { return Error{Error::FailedToStart{failed.description}}; },
            [](const ServerError::PortInUse& inUse) { return Error{Error::PortInUse{static_cast<int>(inUse.port)}}; },
            [](const ServerError::InvalidPort& invalid) {
                return Error{Error::InvalidPort{static_cast<int>(invalid.port)}};
            },
            [](const ServerError::ConnectionFailed& failed) {
                return Error{Error::ConnectionFailed{failed.description}};
            },
            [](const ServerError::ListenerFailed& failed) { return Error{Error::ListenerFailed{failed.text}}; },
        },
        error->value);
}

// The one call here that acts on the server instead of reading from it.
void ServerPhoneLinkStatus::restartFromHealthCheck() { server_.restartFromHealthCheck(); }

}  // namespace corvane
