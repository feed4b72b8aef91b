#include "host/server/PausableSocket.h"

#include <QtCore/QTimer>

#include <utility>

namespace corvane {

qint64 PausableSocket::writeData(const char* data, qint64 size) {
    if (std::exchange(pauseWhenWritten_, false)) pause();
    return QTcpSocket::writeData(data, size);
}

void PausableSocket::resume() {
    pauseWhenWritten_ = false;
    if (!paused_) return;
    paused_ = false;
    // What arrived while paused has been announced already: announce it again.
    Q_EMIT readyRead();
    // A read buffer that was full stopped the socket's reading from the kernel, and taking the
    // buffered frames does not always start it again. Setting the bound anew does, once the
    // frames have been taken.
    QTimer::singleShot(0, this, [this] {
        const qint64 bound = readBufferSize();
        if (bound == 0) return;
        setReadBufferSize(bound + 1);
        setReadBufferSize(bound);
    });
}

}  // namespace corvane
