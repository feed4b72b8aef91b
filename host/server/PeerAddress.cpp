/*
 * Reduces peer addresses to one form, so that the same IPv4 peer compares equal however the
 * listener saw it.
 */
#include "host/server/PeerAddress.h"

#include <sys/socket.h>

namespace corvane {

QHostAddress normalizedPeerAddress(const QHostAddress& address) {
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol) return QHostAddress(ipv4);
    return address;
}

QString admissionSource(const QHostAddress& address) {
    // Normalizing comes first: mapped IPv4 addresses share their upper 64 bits and would otherwise
    // all fall under one source.
    const QHostAddress normalized = normalizedPeerAddress(address);
    if (normalized.protocol() != QAbstractSocket::IPv6Protocol) return normalized.toString();
    Q_IPV6ADDR bytes = normalized.toIPv6Address();
    // Clears the lower 8 of the 16 bytes, leaving the /64 prefix.
    for (int index = 8; index < 16; ++index) bytes[index] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

QHostAddress peerAddressOf(qintptr descriptor) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    return normalizedPeerAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&storage)));
}

}  // namespace corvane
