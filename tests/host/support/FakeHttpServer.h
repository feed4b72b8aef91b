#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QTcpSocket;

namespace corvane::host_test {

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;                         // path and query as sent
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QString path() const;
    QString query(const QString& item) const;
};

struct FakeHttpReply {
    enum class Behaviour {
        answer,  // send the reply (after `delay`)
        stall,   // keep the connection open and never answer
        drop,    // close the connection without an answer
        // send the status line, the headers and `body` at once, without a length, then keep
        // the connection open for what FakeHttpServer::stream sends later
        stream,
        // send the status line and the headers without a length, then `body` again and again,
        // as fast as the client reads, until the client closes the connection
        endless,
    };
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Behaviour behaviour = Behaviour::answer;
    std::chrono::milliseconds delay{0};

    static FakeHttpReply json(int status, const QByteArray& body);
    static FakeHttpReply text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    static FakeHttpReply stalled();
    static FakeHttpReply dropped();
    // A reply whose body the test sends a piece at a time (FakeHttpServer::stream).
    static FakeHttpReply streamed(int status, const QByteArray& start = {});
    // A reply whose body never ends: `chunk` repeated.
    static FakeHttpReply endlessBody(const QByteArray& chunk = QByteArray(64 * 1024, 'x'));
};

// A small HTTP/1.1 server on 127.0.0.1 (or another loopback address) standing in for the web
// services the host calls. It records every request and answers each from the handler (404 when
// none is set); it can also stall or drop a request, or send a body that drips or never ends.
// Each answer closes its connection.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeHttpReply(const FakeHttpRequest&)>;

    explicit FakeHttpServer(Handler handler = {}, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    ~FakeHttpServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    quint16 port() const;
    // "http://127.0.0.1:<port>" (the server's own address) followed by `path`.
    QUrl url(const QString& path = QStringLiteral("/")) const;
    QString baseAddress() const;

    // Sends `bytes` on every connection answered with a streamed reply and still open.
    void stream(const QByteArray& bytes);
    // Connections answered with a streamed or endless reply and still open.
    int streamingCount() const { return static_cast<int>(streaming_.size()); }
    // Body bytes written so far on connections answered with an endless reply.
    qint64 endlessBytesWritten() const { return endlessBytesWritten_; }

    const std::vector<FakeHttpRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // Connections accepted so far, answered or not.
    int connectionCount() const { return connectionCount_; }
    // Connections accepted and not yet closed by either end.
    int openConnectionCount() const { return static_cast<int>(openSockets_.size()); }

private:
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeHttpRequest& request);
    void writeEndless(QTcpSocket* socket, const QByteArray& chunk);

    QTcpServer server_;
    Handler handler_;
    std::vector<FakeHttpRequest> requests_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::set<QTcpSocket*> openSockets_;
    std::set<QTcpSocket*> streaming_;
    int connectionCount_ = 0;
    qint64 endlessBytesWritten_ = 0;
};

}  // namespace corvane::host_test
