/*
 * Makes a desktop portal call look like one awaited request, although the portal answers twice:
 * first with a method reply, then with a Response signal on a Request object. call() predicts that
 * object's path from the bus name and a fresh token, listens there, sends the call, and moves the
 * listener if the reply names another path. A PortalResponseCatcher stores the signal's content
 * until the coroutine reads it.
 */
#include "host/platform/portal/PortalRequest.h"

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>

#include <atomic>
#include <memory>

namespace corvane {

void PortalResponseCatcher::catchResponse(uint code, const QVariantMap& results) {
    // Keeps the first response; a later one neither overwrites it nor wakes the waiter again.
    if (received) return;
    received = true;
    response = {.code = code, .results = results};
    Q_EMIT caught();
}

namespace PortalRequest {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Where the portal puts the Request object of a call with that token.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // The unique name loses its colon and its dots become underscores: ":1.42" with the token
    // corvane1 gives a path ending in "request/1_42/corvane1".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool listen(QDBusConnection& bus, const QString& path, PortalResponseCatcher* catcher) {
    return bus.connect(QString::fromLatin1(service), path, requestInterface, QStringLiteral("Response"), catcher,
                       SLOT(catchResponse(uint, QVariantMap)));
}

}  // namespace

QString newToken() {
    // Atomic, so calls on different threads get different tokens; the first is corvane1.
    static std::atomic<unsigned> next = 0;
    return QStringLiteral("corvane%1").arg(++next);
}

bool reachable(const QDBusConnection& bus) {
    // A disconnected bus has no daemon to ask.
    const auto* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon) return false;
    const QString name = QString::fromLatin1(service);
    // Both questions wait for the bus daemon; the second is asked just when the service is not
    // running yet. A failed query counts as no.
    return daemon->isServiceRegistered(name).value() || daemon->activatableServiceNames().value().contains(name);
}

QCoro::Task<std::expected<Response, std::string>> call(QDBusConnection bus, QString interface, QString method,
                                                       QVariantList arguments, QVariantMap options,
                                                       std::chrono::milliseconds limit) {
    if (!bus.isConnected()) co_return std::unexpected(std::string("No session bus to reach the desktop portal"));
    const QString token = newToken();
    options.insert(QString::fromLatin1("handle_token"), token);
    // The options go in as the last argument, after the token was added, so callers leave them out
    // of their own arguments.
    arguments.append(options);
    // Listening starts before the call, so a response that comes at once is not missed.
    auto catcher = std::make_unique<PortalResponseCatcher>();
    QString path = requestPath(bus, token);
    listen(bus, path, catcher.get());

    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                          interface, method);
    message.setArguments(arguments);
    // The limit bounds this method reply; the wait for the signal further down has a limit of its
    // own, counted from its start.
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(limit.count()));
    co_await pending;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // The subscription ends before the catcher is destroyed on return.
        bus.disconnect(QString::fromLatin1(service), path, requestInterface, QString::fromLatin1("Response"),
                       catcher.get(), SLOT(catchResponse(uint, QVariantMap)));
        co_return std::unexpected("The desktop portal did not answer " + interface.toStdString() + "." +
                                  method.toStdString() + ": " + reply.errorMessage().toStdString());
    }
    // An older portal may put the request elsewhere than asked.
    const QString handle = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    // A reply without a usable path gives an empty handle, and the predicted path stays in use.
    if (!handle.isEmpty() && handle != path) {
        bus.disconnect(QString::fromLatin1(service), path, requestInterface, QString::fromLatin1("Response"),
                       catcher.get(), SLOT(catchResponse(uint, QVariantMap)));
        path = handle;
        listen(bus, path, catcher.get());
    }
    // The signal may have arrived while the reply was awaited. Then caught() has already been
    // emitted, and waiting for it would run into the limit.
    if (!catcher->received) co_await qCoro(catcher.get(), &PortalResponseCatcher::caught, limit);
    bus.disconnect(QString::fromLatin1(service), path, requestInterface, QString::fromLatin1("Response"), catcher.get(),
                   SLOT(catchResponse(uint, QVariantMap)));
    // The flag, not the result of the wait, decides whether there was an answer.
    if (!catcher->received)
        co_return std::unexpected("The desktop portal gave no answer to " + method.toStdString() + " in time");
    // A refusal by the user is returned as a response too, not as an error; callers check
    // granted().
    co_return catcher->response;
}

}  // namespace PortalRequest

}  // namespace corvane
