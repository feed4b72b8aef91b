#pragma once

#include "host/platform/bluetooth/BluetoothPeripheral.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusServiceWatcher>

namespace corvane {

class BlueZLEAdvertisement;

// Bluetooth LE advertising through BlueZ's D-Bus API: the first adapter that offers
// LEAdvertisingManager1 is used, its Adapter1 "Powered" property gives the power state, and
// the advertisement is an exported org.bluez.LEAdvertisement1 object registered with
// RegisterAdvertisement. No bluetoothd, or no adapter that can advertise, is unsupported; the
// manager follows bluetoothd and adapters as they come and go.
class BlueZPeripheral final : public QObject, public BluetoothPeripheral {
    Q_OBJECT
public:
    // BlueZ's managed objects: interfaces and their properties by object path.
    using InterfaceProperties = QMap<QString, QVariantMap>;
    using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

    static constexpr const char* advertisementPath = "/dev/corvane/host/advertisement0";
    static constexpr int callTimeoutMs = 10000;

    BlueZPeripheral(QDBusConnection bus, Handlers handlers, QObject* parent = nullptr);
    ~BlueZPeripheral() override;

    static Factory factory(QDBusConnection bus = QDBusConnection::systemBus());

    State state() const override { return state_; }
    void startAdvertising(const BLEAdvertisement& advertisement) override;

private Q_SLOTS:
    void adapterPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void objectsChanged();

private:
    void findAdapter();
    void useAdapter(const QString& path, bool powered);
    void forgetAdapter(State state);
    void setState(State state);
    void callAdvertisingManager(const QString& method, std::function<void(const QString& error)> done);

    QDBusConnection bus_;
    Handlers handlers_;
    State state_ = State::unknown;
    QString adapterPath_;
    QString bluetoothdName_;  // bluetoothd's unique name on the bus
    QDBusServiceWatcher bluetoothdWatcher_;
    BlueZLEAdvertisement* advertisement_;
    bool exported_ = false;
    bool registered_ = false;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::BlueZPeripheral::InterfaceProperties)
Q_DECLARE_METATYPE(corvane::BlueZPeripheral::ManagedObjects)
