#pragma once

// A desktop service played by a python3-dbusmock template, on a session bus of its own,
// stopped when the object is destroyed. dbusmock logs every call the service receives.

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/ServiceProcess.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <memory>
#include <vector>

namespace corvane::host_test {

class DBusMockService {
public:
    // `templatePath`: the dbusmock template, which owns `serviceName` and serves `mainObject`;
    // `parameters`: the template's. On a bus of its own.
    DBusMockService(const QString& templatePath, QString serviceName, QString mainObject,
                    const QJsonObject& parameters = {})
        : DBusMockService(std::make_unique<PrivateDBus>(), nullptr, templatePath, std::move(serviceName),
                          std::move(mainObject), parameters) {}
    // The same on a bus the test shares with others.
    DBusMockService(PrivateDBus& bus, const QString& templatePath, QString serviceName, QString mainObject,
                    const QJsonObject& parameters = {})
        : DBusMockService(nullptr, &bus, templatePath, std::move(serviceName), std::move(mainObject), parameters) {}
    ~DBusMockService() { stopServiceProcess(service_); }
    DBusMockService(const DBusMockService&) = delete;
    DBusMockService& operator=(const DBusMockService&) = delete;

    bool running() const { return running_; }
    // The bus's address, for a program started on it.
    const QString& address() const { return bus_->address(); }
    // A new client of the service's bus, as the host would be.
    QDBusConnection connect() { return bus_->connect(); }

    // The calls of that method of the main object, in order, with their arguments (D-Bus
    // structures as QDBusArgument, maps as QVariantMap).
    std::vector<QVariantList> calls(const QString& method) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            serviceName_, mainObject_, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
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

    // Waits until the main object has received a call of that method.
    bool waitForCall(const QString& method, std::chrono::milliseconds timeLimit = std::chrono::seconds{30}) {
        return waitUntil([&] { return !calls(method).empty(); }, timeLimit);
    }

protected:
    QDBusConnection& control() { return control_; }

private:
    DBusMockService(std::unique_ptr<PrivateDBus> ownBus, PrivateDBus* sharedBus, const QString& templatePath,
                    QString serviceName, QString mainObject, const QJsonObject& parameters)
        : ownBus_(std::move(ownBus)),
          bus_(ownBus_ ? ownBus_.get() : sharedBus),
          serviceName_(std::move(serviceName)),
          mainObject_(std::move(mainObject)),
          control_(bus_->connect()) {
        if (bus_->address().isEmpty()) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
        service_.setProcessEnvironment(environment);
        service_.setStandardOutputFile(QProcess::nullDevice());
        service_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), templatePath,
                        QStringLiteral("--parameters"),
                        QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        if (!service_.waitForStarted(serviceStartTimeoutMs)) return;
        running_ = waitUntil([&] { return control_.interface()->isServiceRegistered(serviceName_).value(); },
                             std::chrono::seconds{15});
    }

    static QVariant unpacked(const QVariant& value) {
        if (value.userType() != qMetaTypeId<QDBusArgument>()) return value;
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::MapType) return value;
        QVariantMap map;
        argument >> map;
        return map;
    }

    std::unique_ptr<PrivateDBus> ownBus_;
    PrivateDBus* bus_;
    QString serviceName_;
    QString mainObject_;
    QDBusConnection control_;
    QProcess service_;
    bool running_ = false;
};

}  // namespace corvane::host_test
