/*
 * Sends DevTools commands over a WebSocket and hands each reply to the coroutine that waits for
 * it. Opening first asks the HTTP version page for the endpoint's path, then connects; commands
 * can be sent after that. Both register a waiter in waiting_ before they start the socket work,
 * then suspend on it. A reply, the deadline, the end of the connection or the destructor takes the
 * waiter out of the map and settles it, so whichever comes first decides the outcome.
 */
#include "host/platform/browser/DevToolsSession.h"

#include "host/platform/http/HttpClient.h"

#include <QtCore/QCoreApplication>
#include <QtWebSockets/QWebSocket>

#include <coroutine>
#include <optional>

namespace corvane {

namespace {

// Id of the waiter that waits for the connection; commands count from 1.
constexpr std::int64_t connectionId = 0;
constexpr std::int64_t maxVersionAnswerBytes = 64 * 1024;
// A listing of many tabs stays far below this; anything larger is not a DevTools answer.
constexpr quint64 maxMessageBytes = 32 * 1024 * 1024;

std::unexpected<DevToolsFailure> failure(DevToolsFailure::Kind kind, std::string description) {
    return std::unexpected(DevToolsFailure{kind, std::move(description)});
}

// Deleter of socket_. Signals are cut first because abort() can emit disconnected, which would
// otherwise reach a session that is being destroyed. deleteLater() keeps the socket alive until
// the event loop runs again, in case one of its own signals led here.
void disposeSocket(QWebSocket* socket) {
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

// The path of the browser endpoint that /json/version names, when it names one.
std::optional<QString> browserEndpointPath(const HttpResponse& answer) {
    if (answer.status != 200) return std::nullopt;
    const auto version = nlohmann::json::parse(answer.body.toStdString(), nullptr, false);
    // Unparsable text gives a discarded value, not an exception, and fails is_object(). The key
    // must be known to exist before the const lookup with [].
    if (!version.is_object() || !version.contains("webSocketDebuggerUrl") ||
        !version["webSocketDebuggerUrl"].is_string())
        return std::nullopt;
    const QUrl endpoint(QString::fromStdString(version["webSocketDebuggerUrl"].get<std::string>()), QUrl::StrictMode);
    const QString path = endpoint.path();
    // A path such as /devtools/browser/abc is returned without its host and port;
    // /devtools/page/abc gives nullopt.
    if (!endpoint.isValid() || !path.startsWith(QLatin1String("/devtools/browser/"))) return std::nullopt;
    return path;
}

}  // namespace

// Shared by waiting_ and the coroutine in answerOf(), so it lives until both have let go. An
// outcome may come before the coroutine suspends: suspended is then null, settle() only stores the
// outcome, and await_ready() finds it.
struct DevToolsSession::Waiter {
    std::optional<DevToolsResult<DevToolsAnswer>> outcome;
    std::coroutine_handle<> suspended;
    std::unique_ptr<ScheduledCall> deadline;

    // Keeps the first outcome. The waiting coroutine goes on from the event loop, never inside
    // the socket's or the clock's call that brought the outcome: it may end the session.
    void settle(DevToolsResult<DevToolsAnswer> result) {
        if (outcome) return;
        outcome = std::move(result);
        deadline.reset();
        // The queued call carries a copy of the handle and needs no Waiter. Its context is the
        // application, not the session, so the coroutine still resumes after the session is
        // destroyed.
        if (const std::coroutine_handle<> waiting = suspended) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        }
    }
};

DevToolsSession::DevToolsSession(Clock& clock, std::chrono::milliseconds timeLimit)
    : clock_(clock), timeLimit_(timeLimit), socket_(new QWebSocket, disposeSocket) {
    socket_->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    connect(socket_.get(), &QWebSocket::connected, this, [this] {
        if (auto found = waiting_.extract(connectionId)) found.mapped()->settle(DevToolsAnswer{});
    });
    connect(socket_.get(), &QWebSocket::disconnected, this, &DevToolsSession::connectionEnded);
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &DevToolsSession::messageReceived);
}

DevToolsSession::~DevToolsSession() {
    auto waiting = std::move(waiting_);
    for (auto& [id, waiter] : waiting)
        waiter->settle(failure(DevToolsFailure::Kind::unreachable, "The DevTools connection was closed."));
}

// The version request and the connection each get the full limit: with 5000 ms, both together may
// take close to 10000 ms.
QCoro::Task<DevToolsResult<void>> DevToolsSession::open(HttpClient& http, std::uint16_t port) {
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/json/version").arg(port));
    request.timeout = timeLimit_;
    request.maxBodyBytes = maxVersionAnswerBytes;
    const HttpResult answer = co_await http.send(std::move(request));
    if (!answer) {
        // An oversized body means that something other than DevTools answered, hence refused;
        // kinds other than this and a timeout count as unreachable.
        const HttpFailure::Kind kind = answer.error().kind;
        co_return failure(kind == HttpFailure::Kind::timeout    ? DevToolsFailure::Kind::timedOut
                          : kind == HttpFailure::Kind::tooLarge ? DevToolsFailure::Kind::refused
                                                                : DevToolsFailure::Kind::unreachable,
                          answer.error().description);
    }
    const auto path = browserEndpointPath(*answer);
    if (!path) {
        co_return failure(DevToolsFailure::Kind::refused,
                          "Port " + std::to_string(port) + " does not answer as a DevTools endpoint.");
    }
    QUrl endpoint;
    endpoint.setScheme(QStringLiteral("ws"));
    endpoint.setHost(QStringLiteral("127.0.0.1"));
    endpoint.setPort(port);
    endpoint.setPath(*path);
    WaiterPointer waiter = expectAnswer(connectionId);
    socket_->open(endpoint);
    const auto connected = co_await answerOf(std::move(waiter));
    if (!connected) co_return std::unexpected(connected.error());
    co_return DevToolsResult<void>{};
}

QCoro::Task<DevToolsResult<DevToolsAnswer>> DevToolsSession::call(std::string method, nlohmann::json params) {
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        co_return failure(DevToolsFailure::Kind::unreachable, "The DevTools connection was closed.");
    }
    const std::int64_t id = ++lastId_;
    WaiterPointer waiter = expectAnswer(id);
    const nlohmann::json message = {{"id", id}, {"method", std::move(method)}, {"params", std::move(params)}};
    socket_->sendTextMessage(QString::fromStdString(message.dump()));
    co_return co_await answerOf(std::move(waiter));
}

DevToolsSession::WaiterPointer DevToolsSession::expectAnswer(std::int64_t id) {
    auto waiter = std::make_shared<Waiter>();
    // The callback captures the id, not the waiter: the waiter owns this deadline, and a shared
    // pointer back to it would form a cycle.
    waiter->deadline = clock_.schedule(timeLimit_, [this, id] {
        if (auto found = waiting_.extract(id)) {
            found.mapped()->settle(
                failure(DevToolsFailure::Kind::timedOut,
                        "The browser did not answer within " + std::to_string(timeLimit_.count()) + " ms."));
        }
    });
    waiting_[id] = waiter;
    return waiter;
}

void DevToolsSession::messageReceived(const QString& message) {
    const auto answer = nlohmann::json::parse(message.toStdString(), nullptr, false);
    if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_number_integer()) return;  // an event
    // Extracting allows one settlement per id: a repeated reply, or one that comes after the
    // deadline, finds nothing and is dropped.
    auto found = waiting_.extract(answer["id"].get<std::int64_t>());
    if (!found) return;
    if (answer.contains("error")) {
        const auto& error = answer["error"];
        // {"message": "No target"} is described as No target; an error without a text message is
        // described by its whole JSON.
        const bool hasMessage = error.is_object() && error.contains("message") && error["message"].is_string();
        found.mapped()->settle(
            failure(DevToolsFailure::Kind::refused, hasMessage ? error["message"].get<std::string>() : error.dump()));
        return;
    }
    // A missing or non-object result becomes {}, so a successful call hands its caller an object.
    const bool hasResult = answer.contains("result") && answer["result"].is_object();
    found.mapped()->settle(DevToolsAnswer{hasResult ? answer["result"] : nlohmann::json::object()});
}

void DevToolsSession::connectionEnded() {
    // Read before the map is emptied below: id 0 still waiting means that connecting had not
    // finished.
    const bool wasConnecting = waiting_.contains(connectionId);
    const std::string description =
        wasConnecting ? "The DevTools endpoint refused the connection: " + socket_->errorString().toStdString()
                      : std::string("The browser closed the DevTools connection.");
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [id, waiter] : waiting) waiter->settle(failure(DevToolsFailure::Kind::unreachable, description));
}

// Taking the pointer by value keeps the Waiter alive in the coroutine frame while Answer refers to
// it. No session member is used, so this can finish after the session is gone.
QCoro::Task<DevToolsResult<DevToolsAnswer>> DevToolsSession::answerOf(WaiterPointer waiter) {
    struct Answer {
        Waiter& waiter;
        bool await_ready() const noexcept { return waiter.outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { waiter.suspended = waiting; }
        // Moves the outcome out, so a waiter can be awaited only once.
        DevToolsResult<DevToolsAnswer> await_resume() { return std::move(*waiter.outcome); }
    };
    co_return co_await Answer{*waiter};
}

}  // namespace corvane
