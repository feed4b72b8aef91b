#pragma once

#include "host/platform/base/KeptNameSource.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusServiceWatcher>

#include <chrono>

namespace corvane {

// The name (SSID) of the Wi-Fi network the computer is joined to, from NetworkManager on the
// system bus: the first Wi-Fi device's network, absent without one. It is read when the service
// appears, read again when a Wi-Fi device changes its access point or the devices change,
// and kept in between. Every call is asynchronous and bounded in time; a call that fails or
// times out leaves the kept name as it was, and the service leaving the bus clears it.
class NetworkManagerWiFiSource final : public QObject, public KeptNameSource {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds callTimeout{2000};

    explicit NetworkManagerWiFiSource(QDBusConnection bus = QDBusConnection::systemBus());

    std::optional<std::string> name() const override { return name_; }
    std::unique_ptr<Observation> observe(std::function<void()> observer) override {
        return observers_.observe(std::move(observer));
    }

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                           const QDBusMessage& message);
    void devicesChanged(const QDBusObjectPath& device);

private:
    struct Reading {
        bool answered = false;
        std::optional<std::string> name;
        QString accessPoint;
    };

    void refresh();
    QCoro::Task<> readWhileAsked();
    QCoro::Task<Reading> read();
    QCoro::Task<std::optional<QVariant>> property(QString path, QString interface, QString name);
    void setName(std::optional<std::string> name);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    std::optional<std::string> name_;
    // The access point whose name is kept, to follow a change of its name.
    QString accessPoint_;
    bool reading_ = false;
    bool askedAgain_ = false;
    ObserverList<> observers_;
};

}  // namespace corvane
