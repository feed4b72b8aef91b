#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVirtualObject>

#include <set>
#include <vector>

namespace corvane::host_test {

// bluetoothd as far as LE advertising goes, on a private bus: one adapter at /org/bluez/hci0
// with Adapter1 "Powered" and LEAdvertisingManager1, listed by the object manager at "/".
// Registering an advertisement reads its LEAdvertisement1 properties from the caller, as
// bluetoothd does, and a second registration of the same object fails with AlreadyExists.
class FakeBlueZ final : public QDBusVirtualObject {
public:
    struct Registration {
        QString path;
        QString type;
        QStringList serviceUUIDs;
        QString localName;
    };

    static constexpr const char* adapterPath = "/org/bluez/hci0";

    explicit FakeBlueZ(QDBusConnection bus, bool canAdvertise = true);
    ~FakeBlueZ() override;

    // Takes the name "org.bluez" on the bus, as a starting bluetoothd does.
    void start();
    void setPowered(bool powered);
    void removeAdapter();

    // Every successful registration, in order.
    const std::vector<Registration>& registrations() const { return registrations_; }
    // Advertisements registered now.
    const std::set<QString>& active() const { return active_; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void registerAdvertisement(const QDBusMessage& message, QDBusConnection connection);

    QDBusConnection bus_;
    bool canAdvertise_;
    bool hasAdapter_ = true;
    bool powered_ = true;
    std::vector<Registration> registrations_;
    std::set<QString> active_;
};

}  // namespace corvane::host_test
