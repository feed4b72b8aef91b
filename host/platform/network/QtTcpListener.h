#pragma once

#include "host/platform/network/TcpListener.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

namespace corvane {

// A listener over QTcpServer. A failed listen() or an accept error is its failed report, a
// successful listen() its ready one; accepted sockets are passed on as descriptors before
// Qt wraps or reads them.
class QtTcpListener final : public QTcpServer, public TcpListener {
    Q_OBJECT
public:
    QtTcpListener(QHostAddress address, std::uint16_t port, Handlers handlers, QObject* parent = nullptr);

    // Listeners on `address` (QHostAddress::Any for every interface, LocalHost in tests).
    static Factory factory(QHostAddress address);

    void start() override;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void reportFailure(QAbstractSocket::SocketError error);

    QHostAddress address_;
    std::uint16_t port_;
    Handlers handlers_;
};

}  // namespace corvane
