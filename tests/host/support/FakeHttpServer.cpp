/*
 * Accepts TCP connections on a port the system picks and answers HTTP requests with whatever reply
 * a handler returns. Bytes from a socket gather in its own buffer until a whole request is there;
 * readFrom then parses and records it, and answer carries out the reply's behaviour. An ordinary
 * reply is written and the connection closed, while streamed and endless ones keep the socket in a
 * set for later writes. Everything runs on Qt signals and timers, so the thread that owns the
 * server must run its event loop for requests to be served.
 */
#include "tests/host/support/FakeHttpServer.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpSocket>

#include <stdexcept>

namespace corvane::host_test {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

// The name is lowered because readFrom stores its keys in lower case. A missing header and an
// empty one both give an empty array.
QByteArray FakeHttpRequest::header(const QByteArray& name) const {
    const auto found = headers.find(name.toLower());
    return found == headers.end() ? QByteArray() : found->second;
}

QString FakeHttpRequest::path() const { return QUrl(QString::fromUtf8(target)).path(); }

// Percent escapes are decoded, so for "/find?q=a%20b" the item "q" gives "a b"; an absent item
// gives an empty string.
QString FakeHttpRequest::query(const QString& item) const {
    return QUrlQuery(QUrl(QString::fromUtf8(target))).queryItemValue(item, QUrl::FullyDecoded);
}

FakeHttpReply FakeHttpReply::json(int status, const QByteArray& body) { return text(status, body, "application/json"); }

FakeHttpReply FakeHttpReply::text(int status, const QByteArray& body, const QByteArray& contentType) {
    FakeHttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.emplace_back("Content-Type", contentType);
    return reply;
}

FakeHttpReply FakeHttpReply::stalled() {
    FakeHttpReply reply;
    reply.behaviour = Behaviour::stall;
    return reply;
}

FakeHttpReply FakeHttpReply::dropped() {
    FakeHttpReply reply;
    reply.behaviour = Behaviour::drop;
    return reply;
}

FakeHttpReply FakeHttpReply::streamed(int status, const QByteArray& start) {
    FakeHttpReply reply = text(status, start);
    reply.behaviour = Behaviour::stream;
    return reply;
}

FakeHttpReply FakeHttpReply::endlessBody(const QByteArray& chunk) {
    FakeHttpReply reply = text(200, chunk);
    reply.behaviour = Behaviour::endless;
    return reply;
}

FakeHttpServer::FakeHttpServer(Handler handler, const QHostAddress& address) : handler_(std::move(handler)) {
    if (!server_.listen(address, 0)) throw std::runtime_error("fake HTTP server cannot listen");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connectionCount_;
            openSockets_.insert(socket);
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The containers are keyed by the raw pointer, so the entries must go before the
                // socket does.
                buffers_.erase(socket);
                openSockets_.erase(socket);
                streaming_.erase(socket);
                // Deletion is put off because this runs inside the socket's own signal.
                socket->deleteLater();
            });
        }
    });
}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::port() const { return server_.serverPort(); }

QString FakeHttpServer::baseAddress() const {
    return QStringLiteral("http://%1:%2").arg(server_.serverAddress().toString()).arg(port());
}

void FakeHttpServer::stream(const QByteArray& bytes) {
    for (QTcpSocket* socket : streaming_) socket->write(bytes);
}

// The bytesWritten signal calls this again as data leaves. With a chunk of 65536 bytes it tops the
// queue up until at least 262144 bytes are waiting.
void FakeHttpServer::writeEndless(QTcpSocket* socket, const QByteArray& chunk) {
    // Only as much as the client takes: the server's own memory stays small.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size()) {
        if (socket->write(chunk) != chunk.size()) return;
        endlessBytesWritten_ += chunk.size();
    }
}

QUrl FakeHttpServer::url(const QString& path) const { return QUrl(baseAddress() + path); }

void FakeHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // A request may arrive in pieces; what has come so far stays in the buffer until a later
    // readyRead completes it.
    if (headerEnd < 0) return;

    FakeHttpRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    const qsizetype length = request.header("content-length").toLongLong();
    // With headerEnd at 40 and a length of 5, the request is whole at 40 + 4 + 5 = 49 bytes.
    // Without a Content-Length the length is 0 and the body empty.
    if (buffer.size() < headerEnd + 4 + length) return;
    request.body = buffer.mid(headerEnd + 4, length);
    // This must come before answer: a dropped reply aborts the socket, whose disconnected handler
    // erases the entry that buffer refers to.
    buffer.clear();
    requests_.push_back(request);
    answer(socket, request);
}

void FakeHttpServer::answer(QTcpSocket* socket, const FakeHttpRequest& request) {
    const FakeHttpReply reply = handler_ ? handler_(request) : FakeHttpReply::text(404, "not found");
    switch (reply.behaviour) {
        case FakeHttpReply::Behaviour::stall: return;
        case FakeHttpReply::Behaviour::drop: socket->abort(); return;
        case FakeHttpReply::Behaviour::stream:
        case FakeHttpReply::Behaviour::endless: {
            QByteArray head =
                "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
            for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
            // Without a length, the client can tell the end of the body only by the connection
            // closing.
            socket->write(head + "Connection: close\r\n\r\n");
            streaming_.insert(socket);
            if (reply.behaviour == FakeHttpReply::Behaviour::stream) {
                socket->write(reply.body);
            } else {
                // An empty chunk would make the limit in writeEndless 4 * 0 = 0, and nothing would
                // be sent.
                const QByteArray chunk = reply.body.isEmpty() ? QByteArray(64 * 1024, 'x') : reply.body;
                connect(socket, &QTcpSocket::bytesWritten, this,
                        [this, socket, chunk] { writeEndless(socket, chunk); });
                writeEndless(socket, chunk);
            }
            return;
        }
        case FakeHttpReply::Behaviour::answer: break;
    }
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    bytes += reply.body;
    // The client may close during the delay, and the socket is then deleted; the guarded pointer
    // turns null instead of dangling.
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(reply.delay, this, [target, bytes] {
        if (!target) return;
        target->write(bytes);
        // Unlike abort, this lets the queued bytes go out before the connection closes.
        target->disconnectFromHost();
    });
}

}  // namespace corvane::host_test
