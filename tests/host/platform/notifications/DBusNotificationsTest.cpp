/*
 * Sends a real notification over the session bus and asks the mock service behind it what it
 * received. The notifier first obtains permission, then shows a title and body, and the test looks
 * for that exact pair in the mock's call log. It needs the test services and is skipped without
 * them.
 */
#include "host/platform/notifications/DBusNotifications.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtCore/QUuid>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace corvane {
namespace {

using host_test::run;

// The (summary, body) pairs of every Notify call the test services' fake notification
// service has received, read through its mock interface.
std::vector<std::pair<QString, QString>> notifiedSoFar() {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls")));
    std::vector<std::pair<QString, QString>> calls;
    // An error reply gives an empty list, so the caller's search fails instead of reading
    // arguments that are not there.
    if (reply.type() != QDBusMessage::ReplyMessage) return calls;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        QString method;
        QVariantList arguments;
        list.beginStructure();
        // The extraction order has to match the fields of each logged structure: time, method
        // name, arguments.
        list >> time >> method >> arguments;
        list.endStructure();
        // Notify takes the summary as its fourth argument and the body as its fifth, hence indexes
        // 3 and 4.
        if (method == QLatin1String("Notify") && arguments.size() >= 5)
            calls.emplace_back(arguments[3].toString(), arguments[4].toString());
    }
    list.endArray();
    return calls;
}

TEST(DBusNotificationsTest, NotifiesTheSessionsNotificationService) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    DBusNotifications notifications;
    EXPECT_EQ(run(notifications.requestPermission()), true);

    // The fresh UUID keeps calls logged by earlier runs from matching.
    const QString title = QStringLiteral("Tab Found ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(run(notifications.show(title.toStdString(), "Switched to github.com")));
    const auto calls = notifiedSoFar();
    EXPECT_NE(std::ranges::find(calls, std::pair{title, QStringLiteral("Switched to github.com")}), calls.end());
}

}  // namespace
}  // namespace corvane
