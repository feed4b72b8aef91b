/*
 * Answers the D-Bus calls with which a BlueZ client lists adapters and registers or unregisters an
 * advertisement, and sends the signals for a power change and a removed adapter. Calls arrive in
 * handleMessage, which sends the replies itself. The set of active paths decides between success
 * and error, while the list of registrations is a history that is not shortened when an
 * advertisement ends. A registration is answered late, once the caller's advertisement properties
 * have been read back.
 */
#include "tests/host/platform/bluetooth/FakeBlueZ.h"

#include "host/platform/bluetooth/BlueZPeripheral.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

namespace corvane::host_test {

namespace {

const QString advertisingManager = QStringLiteral("org.bluez.LEAdvertisingManager1");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");

}  // namespace

FakeBlueZ::FakeBlueZ(QDBusConnection bus, bool canAdvertise) : bus_(std::move(bus)), canAdvertise_(canAdvertise) {
    // QtDBus can send these nested map types inside a QVariant only after they are registered, and
    // the GetManagedObjects reply does that.
    qDBusRegisterMetaType<BlueZPeripheral::InterfaceProperties>();
    qDBusRegisterMetaType<BlueZPeripheral::ManagedObjects>();
    // SubPath makes this object answer for the paths below "/" too, so one handler serves both the
    // object manager and the adapter.
    bus_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
}

// QDBusConnection is a shared handle, so the connection may outlive this object and must not
// deliver calls to it afterwards.
FakeBlueZ::~FakeBlueZ() { bus_.unregisterObject(QStringLiteral("/")); }

// The constructor has already registered the object, so a client that sees the name appear finds
// it ready to answer.
void FakeBlueZ::start() { bus_.registerService(QStringLiteral("org.bluez")); }

void FakeBlueZ::setPowered(bool powered) {
    // Stored before the signal goes out, so a client that reacts by calling GetManagedObjects
    // reads the new value. The active advertisements are left alone: they last until the client
    // unregisters them.
    powered_ = powered;
    auto signal =
        QDBusMessage::createSignal(QString::fromLatin1(adapterPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The signal's arguments are the interface, its changed values and the names of properties
    // that became invalid, here none.
    signal << adapterInterface << QVariantMap{{QStringLiteral("Powered"), powered}} << QStringList{};
    bus_.send(signal);
}

void FakeBlueZ::removeAdapter() {
    hasAdapter_ = false;
    auto signal = QDBusMessage::createSignal(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                             QStringLiteral("InterfacesRemoved"));
    signal << QVariant::fromValue(QDBusObjectPath(adapterPath)) << QStringList{adapterInterface, advertisingManager};
    bus_.send(signal);
}

bool FakeBlueZ::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    if (message.path() == u"/" && member == u"GetManagedObjects") {
        BlueZPeripheral::ManagedObjects objects;
        // Without an adapter the reply is an empty map, not an error.
        if (hasAdapter_) {
            BlueZPeripheral::InterfaceProperties interfaces;
            interfaces[adapterInterface] = {{QStringLiteral("Powered"), powered_},
                                            {QStringLiteral("Address"), QStringLiteral("00:1A:7D:DA:71:13")}};
            // The interface is listed with no properties: its presence as a key is what shows that
            // the adapter can advertise.
            if (canAdvertise_) interfaces[advertisingManager] = {};
            objects[QDBusObjectPath(adapterPath)] = interfaces;
        }
        connection.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }
    // On false, QtDBus answers the caller with an error itself.
    if (message.path() != QLatin1String(adapterPath) || message.interface() != advertisingManager || !canAdvertise_)
        return false;
    if (member == u"RegisterAdvertisement") {
        registerAdvertisement(message, connection);
        return true;
    }
    if (member == u"UnregisterAdvertisement") {
        const QString path = qvariant_cast<QDBusObjectPath>(message.arguments().value(0)).path();
        // erase() returns how many paths it removed; 0 means that this path is not registered now.
        if (active_.erase(path) == 0) {
            connection.send(message.createErrorReply(QStringLiteral("org.bluez.Error.DoesNotExist"),
                                                     QStringLiteral("Does Not Exist")));
        } else {
            connection.send(message.createReply());
        }
        return true;
    }
    return false;
}

void FakeBlueZ::registerAdvertisement(const QDBusMessage& message, QDBusConnection connection) {
    const QString path = qvariant_cast<QDBusObjectPath>(message.arguments().value(0)).path();
    if (active_.contains(path)) {
        connection.send(message.createErrorReply(QStringLiteral("org.bluez.Error.AlreadyExists"),
                                                 QStringLiteral("Already Exists")));
        return;
    }
    // The reply is sent from the lambda below, after the properties have arrived. The read must
    // not block: in the tests the caller runs in the same thread and needs the event loop to
    // answer it.
    message.setDelayedReply(true);
    // On a received call, service() is the sender's bus name, so the read goes back to whoever
    // asked for the registration, at the path it gave.
    auto read = QDBusMessage::createMethodCall(
        message.service(), path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    read << QStringLiteral("org.bluez.LEAdvertisement1");
    // The watcher is a child of this object, so it goes with the fake and its lambda cannot run on
    // a destroyed one.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read, 5000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [this, message, connection, path](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QVariantMap> reply = *finished;
                         // A failed read, or one without an answer within 5000 ms, records
                         // nothing, so the same path can be tried again.
                         if (reply.isError()) {
                             connection.send(message.createErrorReply(QStringLiteral("org.bluez.Error.Failed"),
                                                                      reply.error().message()));
                             return;
                         }
                         const QVariantMap properties = reply.value();
                         registrations_.push_back({path, properties.value(QStringLiteral("Type")).toString(),
                                                   properties.value(QStringLiteral("ServiceUUIDs")).toStringList(),
                                                   properties.value(QStringLiteral("LocalName")).toString()});
                         // Both records are made before the reply goes out, so a test that sees
                         // advertising start finds them in place.
                         active_.insert(path);
                         connection.send(message.createReply());
                     });
}

}  // namespace corvane::host_test
