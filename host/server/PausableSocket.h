#pragma once

#include <QtNetwork/QTcpSocket>

namespace corvane {

// A TCP socket whose reader can be held: while paused it reports nothing to read, so the
// WebSocket above it takes no frames, its read buffer fills up to its bound and the kernel's
// window closes on the peer. Resuming hands the buffered bytes over and lets the socket read
// from the kernel again.
class PausableSocket final : public QTcpSocket {
    Q_OBJECT
public:
    using QTcpSocket::QTcpSocket;

    bool isPaused() const { return paused_; }
    void pause() { paused_ = true; }
    void resume() override;

    qint64 bytesAvailable() const override { return paused_ ? 0 : QTcpSocket::bytesAvailable(); }

private:
    bool paused_ = false;
};

}  // namespace corvane
