#pragma once

#include <QtNetwork/QHostAddress>

namespace corvane {

// The address a connection comes from, as the phone link compares and names it: an IPv4
// address mapped into IPv6 (a dual-stack listener's view of an IPv4 peer) is the IPv4 address.
QHostAddress normalizedPeerAddress(const QHostAddress& address);

// The normalized address of the peer of an accepted socket, read before anything is read from
// the socket; a null address when the system cannot tell.
QHostAddress peerAddressOf(qintptr descriptor);

}  // namespace corvane
