#pragma once

// The desktop portal as tests/host/support/xdg_desktop_portal.py plays it (python3-dbusmock),
// on a session bus of its own, stopped when the object is destroyed.

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/ServiceProcess.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <utility>
#include <vector>

namespace corvane::host_test {

class FakeDesktopPortal {
public:
    // One call the portal received: its method and arguments.
    using Call = std::pair<QString, QVariantList>;

    // `parameters`: the template's (refuse, token, screenshot).
    explicit FakeDesktopPortal(const QJsonObject& parameters = {}) : control_(bus_.connect()) {
        if (bus_.address().isEmpty()) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        service_.setProcessEnvironment(environment);
        service_.setStandardOutputFile(QProcess::nullDevice());
        service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                        QStringLiteral(CORVANE_PORTAL_TEMPLATE), QStringLiteral("--parameters"),
                        QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        if (!service_.waitForStarted(serviceStartTimeoutMs)) return;
        running_ = waitUntil([&] { return control_.interface()->isServiceRegistered(serviceName).value(); },
                             std::chrono::seconds{15});
    }
    ~FakeDesktopPortal() { stopServiceProcess(service_); }
    FakeDesktopPortal(const FakeDesktopPortal&) = delete;
    FakeDesktopPortal& operator=(const FakeDesktopPortal&) = delete;

    bool running() const { return running_; }
    // A new client of the portal's bus, as the host would be.
    QDBusConnection connect() { return bus_.connect(); }

    // The calls of that method, in order, with their arguments (D-Bus structures as
    // QDBusArgument, maps as QVariantMap).
    std::vector<QVariantList> calls(const QString& method) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            serviceName, QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("GetMethodCalls"));
        message.setArguments({method});
        const QDBusMessage reply = control_.call(message, QDBus::Block, 10000);
        std::vector<QVariantList> found;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant argument;
                list >> argument;
                arguments.append(unpacked(argument.variant()));
            }
            list.endArray();
            list.endStructure();
            found.push_back(std::move(arguments));
        }
        list.endArray();
        return found;
    }

private:
    static QVariant unpacked(const QVariant& value) {
        if (value.userType() != qMetaTypeId<QDBusArgument>()) return value;
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::MapType) return value;
        QVariantMap map;
        argument >> map;
        return map;
    }

    inline static const QString serviceName = QStringLiteral("org.freedesktop.portal.Desktop");
    PrivateDBus bus_;
    QDBusConnection control_;
    QProcess service_;
    bool running_ = false;
};

}  // namespace corvane::host_test
