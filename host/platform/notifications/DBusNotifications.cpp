/*
 * Sends desktop notifications over the session bus as coroutines. Both public methods build a
 * message with call() and await send(), which gives back a reply message in every case it returns,
 * so a missing bus, a timeout and a refusal by the service are all handled by the same check for
 * an error message.
 */
#include "host/platform/notifications/DBusNotifications.h"

#include "core/model/ProductInfo.h"

#include <qcoro/qcorodbuspendingcall.h>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingReply>

namespace corvane {

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The service name doubles as the interface name.
QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsService, method);
}

QCoro::Task<QDBusMessage> send(const QDBusMessage& message) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Answered locally with an error reply, so callers need no separate case for a missing bus.
    if (!bus.isConnected())
        co_return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("No session bus"));
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(DBusNotifications::callTimeout.count()));
    co_await pending;
    // The reply is read from the pending call once it has finished; a timeout shows up here as an
    // error message.
    co_return pending.reply();
}

}  // namespace

QCoro::Task<std::expected<bool, std::string>> DBusNotifications::requestPermission() {
    // A running notification service is the permission; there is nothing to grant on Linux.
    const QDBusMessage reply = co_await send(call(QStringLiteral("GetServerInformation")));
    if (reply.type() == QDBusMessage::ErrorMessage) co_return std::unexpected(reply.errorMessage().toStdString());
    // Failure takes the error path above, so the value false is not produced here.
    co_return true;
}

QCoro::Task<std::expected<void, std::string>> DBusNotifications::show(std::string title, std::string body) {
    QDBusMessage message = call(QStringLiteral("Notify"));
    // The order and C++ types set the D-Bus signature Notify expects, so 0u must stay unsigned and
    // -1 signed. Zero replaces no earlier notification, the empty string names no icon, and -1
    // leaves the expiry to the service.
    message << QString::fromUtf8(ProductInfo::displayName.data(),
                                 static_cast<qsizetype>(ProductInfo::displayName.size()))
            << 0u << QString() << QString::fromStdString(title) << QString::fromStdString(body) << QStringList()
            << QVariantMap() << -1;
    const QDBusMessage reply = co_await send(message);
    if (reply.type() == QDBusMessage::ErrorMessage) co_return std::unexpected(reply.errorMessage().toStdString());
    co_return std::expected<void, std::string>{};
}

}  // namespace corvane
