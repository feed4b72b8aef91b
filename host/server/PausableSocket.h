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
    // The socket pauses itself when it is first written to. The server answers the opening
    // handshake once it has read it and builds the WebSocket right after, which takes the
    // frames that came with the handshake at once, before its owner could set its limits:
    // paused, they wait until the owner resumes the socket.
    void pauseWhenFirstWritten() { pauseWhenWritten_ = true; }

    qint64 bytesAvailable() const override { return paused_ ? 0 : QTcpSocket::bytesAvailable(); }

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool paused_ = false;
    bool pauseWhenWritten_ = false;
};

}  // namespace corvane
