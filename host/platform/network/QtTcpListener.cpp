/*
 * Listens on one address and port and passes the outcome to the handlers. start() tries to listen
 * at once but queues the ready or failed report, so the caller gets control back first. From then
 * on accepted descriptors go straight to newConnection, and an accept error ends the listening.
 */
#include "host/platform/network/QtTcpListener.h"

#include <QtCore/QMetaObject>

namespace corvane {

namespace {

// The errno value closest to Qt's socket error.
int errnoOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::AddressInUseError: return EADDRINUSE;
        case QAbstractSocket::SocketAccessError: return EACCES;
        case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
        case QAbstractSocket::SocketResourceError: return EMFILE;
        case QAbstractSocket::UnsupportedSocketOperationError: return EAFNOSUPPORT;
        // Any other socket error still yields a nonzero code.
        default: return EIO;
    }
}

}  // namespace

QtTcpListener::QtTcpListener(QHostAddress address, std::uint16_t port, Handlers handlers, QObject* parent)
    : QTcpServer(parent), address_(std::move(address)), port_(port), handlers_(std::move(handlers)) {
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        // Closed before the report, so a handler that reacts to the failure finds the listener
        // already stopped.
        close();
        reportFailure(error);
    });
}

TcpListener::Factory QtTcpListener::factory(QHostAddress address) {
    // The address is copied into the factory, which can therefore make listeners long after this
    // call.
    return [address](std::uint16_t port, Handlers handlers) {
        return std::make_unique<QtTcpListener>(address, port, std::move(handlers));
    };
}

void QtTcpListener::start() {
    if (listen(address_, port_)) {
        QMetaObject::invokeMethod(
            this, [this] { handlers_.ready(); }, Qt::QueuedConnection);
        return;
    }
    const QAbstractSocket::SocketError error = serverError();
    QMetaObject::invokeMethod(
        this, [this, error] { reportFailure(error); }, Qt::QueuedConnection);
}

// Replaces QTcpServer's own handling, which would wrap the descriptor in a QTcpSocket;
// nextPendingConnection() therefore has nothing to give.
void QtTcpListener::incomingConnection(qintptr descriptor) { handlers_.newConnection(descriptor); }

void QtTcpListener::reportFailure(QAbstractSocket::SocketError error) {
    handlers_.failed({errnoOf(error), errorString().toStdString()});
}

}  // namespace corvane
