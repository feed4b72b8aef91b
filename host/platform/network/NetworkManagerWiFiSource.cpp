/*
 * Keeps the name of the Wi-Fi network this computer is joined to, read from NetworkManager over
 * D-Bus without blocking. Signals only prompt a new reading through refresh; the name itself
 * always comes from read, which goes from the devices to the active access point to its SSID. One
 * reading runs at a time, and setName tells the observers when the result differs from the last.
 */
#include "host/platform/network/NetworkManagerWiFiSource.h"

#include <qcoro/qcorodbuspendingcall.h>
#include <QtCore/QPointer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>

namespace corvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString accessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint wifiDeviceType = 2;

// PropertiesChanged lists a property either with its new value or, in the invalidated list, by
// name alone; both mean it changed.
bool names(const QVariantMap& changed, const QStringList& invalidated, const QString& property) {
    return changed.contains(property) || invalidated.contains(property);
}

}  // namespace

NetworkManagerWiFiSource::NetworkManagerWiFiSource(QDBusConnection bus)
    : bus_(std::move(bus)), watcher_(service, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    // Covers a NetworkManager that starts, or starts again, after this object was made.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { refresh(); });
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        accessPoint_.clear();
        setName(std::nullopt);
    });
    if (!bus_.isConnected()) return;
    // Any object of the service: devices and access points come and go.
    bus_.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    bus_.connect(service, managerPath, managerInterface, QStringLiteral("DeviceAdded"), this,
                 SLOT(devicesChanged(QDBusObjectPath)));
    bus_.connect(service, managerPath, managerInterface, QStringLiteral("DeviceRemoved"), this,
                 SLOT(devicesChanged(QDBusObjectPath)));
    refresh();
}

void NetworkManagerWiFiSource::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                                 const QStringList& invalidated, const QDBusMessage& message) {
    // The path test keeps other access points in range from causing a reading; only the one whose
    // name is in use counts.
    const bool relevant =
        (interface == wirelessInterface && names(changed, invalidated, QStringLiteral("ActiveAccessPoint"))) ||
        (interface == accessPointInterface && message.path() == accessPoint_ &&
         names(changed, invalidated, QStringLiteral("Ssid"))) ||
        (interface == managerInterface && (names(changed, invalidated, QStringLiteral("Devices")) ||
                                           names(changed, invalidated, QStringLiteral("WirelessEnabled"))));
    if (relevant) refresh();
}

void NetworkManagerWiFiSource::devicesChanged(const QDBusObjectPath&) { refresh(); }

void NetworkManagerWiFiSource::refresh() {
    if (!bus_.isConnected()) return;
    // Three signals during one reading set the flag three times but lead to a single further
    // reading.
    if (reading_) {
        askedAgain_ = true;
        return;
    }
    readWhileAsked();
}

QCoro::Task<> NetworkManagerWiFiSource::readWhileAsked() {
    QPointer<NetworkManagerWiFiSource> self(this);
    reading_ = true;
    do {
        // Cleared before the reading starts, so a request that arrives while it is suspended
        // survives and brings another pass.
        askedAgain_ = false;
        const Reading reading = co_await read();
        // The object may be destroyed while the coroutine is suspended, so no member may be
        // touched before this check.
        if (!self) co_return;
        // A reading that failed keeps the last name and access point; only an answered one may
        // clear them.
        if (reading.answered) {
            accessPoint_ = reading.accessPoint;
            setName(reading.name);
        }
    } while (askedAgain_);
    reading_ = false;
}

// The first Wi-Fi device, in the manager's order, that is joined to a network with a name.
QCoro::Task<NetworkManagerWiFiSource::Reading> NetworkManagerWiFiSource::read() {
    QPointer<NetworkManagerWiFiSource> self(this);
    Reading reading;
    QDBusPendingCall listing = bus_.asyncCall(
        QDBusMessage::createMethodCall(service, managerPath, managerInterface, QStringLiteral("GetDevices")),
        static_cast<int>(callTimeout.count()));
    co_await listing;
    if (!self || listing.isError()) co_return reading;
    const auto devices = qdbus_cast<QList<QDBusObjectPath>>(listing.reply().arguments().value(0));
    // From here an empty result means that no named network is joined. A property call that fails
    // below returns a fresh Reading instead, which counts as unanswered.
    reading.answered = true;
    for (const QDBusObjectPath& device : devices) {
        const auto type = co_await property(device.path(), deviceInterface, QStringLiteral("DeviceType"));
        if (!self || !type) co_return Reading{};
        if (type->toUInt() != wifiDeviceType) continue;
        const auto accessPoint =
            co_await property(device.path(), wirelessInterface, QStringLiteral("ActiveAccessPoint"));
        if (!self || !accessPoint) co_return Reading{};
        const QString path = qvariant_cast<QDBusObjectPath>(*accessPoint).path();
        // D-Bus has no null object path; "/" stands for no active access point.
        if (path.isEmpty() || path == QLatin1String("/")) continue;
        const auto ssid = co_await property(path, accessPointInterface, QStringLiteral("Ssid"));
        if (!self || !ssid) co_return Reading{};
        const QByteArray name = ssid->toByteArray();
        if (name.isEmpty()) continue;
        reading.accessPoint = path;
        reading.name = QString::fromUtf8(name).toStdString();
        break;
    }
    co_return reading;
}

// The arguments are taken by value so that the coroutine holds its own copies while suspended.
// Absent when the call fails or times out; otherwise the value is unwrapped from the variant that
// Get replies with.
QCoro::Task<std::optional<QVariant>> NetworkManagerWiFiSource::property(QString path, QString interface, QString name) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    message << interface << name;
    QDBusPendingCall call = bus_.asyncCall(message, static_cast<int>(callTimeout.count()));
    co_await call;
    if (call.isError()) co_return std::nullopt;
    co_return qvariant_cast<QDBusVariant>(call.reply().arguments().value(0)).variant();
}

void NetworkManagerWiFiSource::setName(std::optional<std::string> name) {
    // Repeated readings of the same network, or of none, do not wake the observers.
    if (name_ == name) return;
    name_ = std::move(name);
    observers_.notify();
}

}  // namespace corvane
