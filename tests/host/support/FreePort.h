#pragma once

#include <QtCore/QFile>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

#include <cstdint>
#include <random>

namespace corvane::host_test {

// A port on 127.0.0.1 that nothing listens on right now. It is taken below the range the kernel
// hands to outgoing connections, so that a client socket of a test running alongside cannot take
// it between this probe and the listen of the program that is given it.
inline std::uint16_t freeListenPort() {
    int firstEphemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) firstEphemeral = range.readAll().split('\t').value(0).trimmed().toInt();
    if (firstEphemeral > 11000) {
        static std::mt19937 pick(std::random_device{}());
        std::uniform_int_distribution<int> port(10000, firstEphemeral - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port(pick)))) return probe.serverPort();
        }
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace corvane::host_test
