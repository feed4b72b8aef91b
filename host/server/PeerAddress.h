#pragma once

#include <QtCore/QString>
#include <QtNetwork/QHostAddress>

namespace corvane {

// The address a connection comes from, as the phone link compares and names it: an IPv4
// address mapped into IPv6 (a dual-stack listener's view of an IPv4 peer) is the IPv4 address.
QHostAddress normalizedPeerAddress(const QHostAddress& address);

// The source the phone link's admission counts a peer under: its IPv4 address (mapped ones
// included), or the /64 network of its IPv6 address ("2001:db8:1:2::/64"), since one machine
// may take any address of its /64.
QString admissionSource(const QHostAddress& address);

// The normalized address of the peer of an accepted socket, read before anything is read from
// the socket; a null address when the system cannot tell.
QHostAddress peerAddressOf(qintptr descriptor);

}  // namespace corvane
