#include "host/server/PeerAddress.h"

#include <sys/socket.h>

namespace corvane {

QHostAddress normalizedPeerAddress(const QHostAddress& address) {
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol) return QHostAddress(ipv4);
    return address;
}

QHostAddress peerAddressOf(qintptr descriptor) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    return normalizedPeerAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&storage)));
}

}  // namespace corvane
