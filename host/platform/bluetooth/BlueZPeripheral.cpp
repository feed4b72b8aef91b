/*
 * Finds a Bluetooth adapter through BlueZ, reports its power state and keeps one advertisement
 * registered on it. findAdapter lists BlueZ's objects asynchronously and ends in useAdapter or
 * forgetAdapter, which both report through setState; it runs at construction and again when
 * bluetoothd gets a new owner or its objects change. adapterPath_ is empty while no usable adapter
 * is known, and startAdvertising then only reports an error. registered_ records whether BlueZ is
 * taken to hold the advertisement, which decides whether it has to be unregistered first.
 */
#include "host/platform/bluetooth/BlueZPeripheral.h"

#include "host/platform/bluetooth/BlueZLEAdvertisement.h"

#include <QtCore/QMetaObject>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace corvane {

namespace {

const QString bluezService = QStringLiteral("org.bluez");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString advertisingManagerInterface = QStringLiteral("org.bluez.LEAdvertisingManager1");
const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString poweredProperty = QStringLiteral("Powered");

void registerDBusTypes() {
    // The static initializer runs once per process, however many peripherals are made. Without the
    // registration QtDBus could not unpack the nested maps of the GetManagedObjects reply.
    static const bool registered = [] {
        qDBusRegisterMetaType<BlueZPeripheral::InterfaceProperties>();
        qDBusRegisterMetaType<BlueZPeripheral::ManagedObjects>();
        return true;
    }();
    (void)registered;
}

// Falls back on the error's name because callAdvertisingManager's callbacks take an empty text for
// success.
QString errorText(const QDBusError& error) { return error.message().isEmpty() ? error.name() : error.message(); }

}  // namespace

// bus_ is declared before bluetoothdWatcher_, so it is already built when the watcher takes it.
// The advertisement is a child of this object and is deleted after the destructor body has
// withdrawn it from the bus.
BlueZPeripheral::BlueZPeripheral(QDBusConnection bus, Handlers handlers, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      handlers_(std::move(handlers)),
      bluetoothdWatcher_(bluezService, bus_, QDBusServiceWatcher::WatchForOwnerChange),
      advertisement_(new BlueZLEAdvertisement(this)) {
    registerDBusTypes();
    advertisement_->setReleaseHandler([this](const QString& sender) {
        // Other bus clients can call Release on the exported object too, so only bluetoothd's own
        // name counts. With the flag cleared, the next start registers without unregistering
        // first.
        if (sender == bluetoothdName_) registered_ = false;
    });
    if (!bus_.isConnected()) {
        // Queued, so that the handler does not run while the constructor is still at work.
        QMetaObject::invokeMethod(
            this, [this] { setState(State::unsupported); }, Qt::QueuedConnection);
        return;
    }
    connect(&bluetoothdWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means bluetoothd has left the bus; otherwise a fresh instance
                // has started, and its adapters must be looked up again.
                bluetoothdName_ = newOwner;
                if (newOwner.isEmpty()) forgetAdapter(State::unsupported);
                else findAdapter();
            });
    // Both signals are subscribed to before the first findAdapter call, so an adapter that appears
    // while the answer is under way still triggers another search.
    bus_.connect(bluezService, QStringLiteral("/"), objectManagerInterface, QStringLiteral("InterfacesAdded"), this,
                 SLOT(objectsChanged()));
    bus_.connect(bluezService, QStringLiteral("/"), objectManagerInterface, QStringLiteral("InterfacesRemoved"), this,
                 SLOT(objectsChanged()));
    findAdapter();
}

BlueZPeripheral::~BlueZPeripheral() {
    if (registered_) {
        auto call = QDBusMessage::createMethodCall(bluezService, adapterPath_, advertisingManagerInterface,
                                                   QStringLiteral("UnregisterAdvertisement"));
        call << QVariant::fromValue(QDBusObjectPath(advertisementPath));
        // D-Bus could otherwise start bluetoothd just to take back an advertisement it no longer
        // has.
        call.setAutoStartService(false);
        bus_.send(call);
    }
    if (exported_) bus_.unregisterObject(advertisementPath);
}

BluetoothPeripheral::Factory BlueZPeripheral::factory(QDBusConnection bus) {
    return [bus](Handlers handlers) { return std::make_unique<BlueZPeripheral>(bus, std::move(handlers)); };
}

void BlueZPeripheral::startAdvertising(const BLEAdvertisement& advertisement) {
    // Early failures go through the event loop, so advertisingStarted never runs inside
    // startAdvertising, just as with BlueZ's own answers.
    const auto report = [this](std::optional<std::string> error) {
        QMetaObject::invokeMethod(
            this, [this, error] { handlers_.advertisingStarted(error); }, Qt::QueuedConnection);
    };
    if (adapterPath_.isEmpty()) {
        report("No Bluetooth adapter can advertise");
        return;
    }
    QStringList serviceUUIDs;
    for (const auto& uuid : advertisement.serviceUUIDs) serviceUUIDs.append(QString::fromStdString(uuid));
    advertisement_->setData(serviceUUIDs, QString::fromStdString(advertisement.localName));
    // The object stays exported across starts, and only its data changes. It must be on the bus
    // before RegisterAdvertisement, since BlueZ reads it in answer to that call.
    if (!exported_)
        exported_ = bus_.registerObject(advertisementPath, advertisement_, BlueZLEAdvertisement::exportedContents);
    if (!exported_) {
        report("Could not export the advertisement");
        return;
    }
    // BlueZ reads the data once, when the advertisement is registered: register it anew.
    if (registered_) {
        // The outcome of unregistering is ignored. Both calls leave on the same connection in this
        // order, so BlueZ handles the removal before it sees the same object path again.
        registered_ = false;
        callAdvertisingManager(QStringLiteral("UnregisterAdvertisement"), {});
    }
    callAdvertisingManager(QStringLiteral("RegisterAdvertisement"), [this](const QString& error) {
        registered_ = error.isEmpty();
        handlers_.advertisingStarted(error.isEmpty() ? std::nullopt : std::optional(error.toStdString()));
    });
}

// Calls BlueZ without blocking and passes `done` an empty text on success, else the error. The
// watcher is a child of this object, so a pending answer is dropped with it; `done` may be empty.
void BlueZPeripheral::callAdvertisingManager(const QString& method, std::function<void(const QString& error)> done) {
    auto call = QDBusMessage::createMethodCall(bluezService, adapterPath_, advertisingManagerInterface, method);
    call << QVariant::fromValue(QDBusObjectPath(advertisementPath));
    // RegisterAdvertisement also takes a dictionary of options, sent empty here;
    // UnregisterAdvertisement takes the path alone.
    if (method == u"RegisterAdvertisement") call << QVariantMap{};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (done) done(finished->isError() ? errorText(finished->error()) : QString());
            });
}

void BlueZPeripheral::findAdapter() {
    const auto call = QDBusMessage::createMethodCall(bluezService, QStringLiteral("/"), objectManagerInterface,
                                                     QStringLiteral("GetManagedObjects"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<ManagedObjects> reply = *finished;
        if (reply.isError()) {
            // A refusal by the bus policy is told apart from a missing bluetoothd: the first is
            // unauthorized, any other error unsupported.
            forgetAdapter(reply.error().type() == QDBusError::AccessDenied ? State::unauthorized : State::unsupported);
            return;
        }
        // The owner watcher reports changes only, so the name of a bluetoothd that was already
        // running is learned from its reply.
        bluetoothdName_ = reply.reply().service();
        const ManagedObjects objects = reply.value();
        // The map is sorted by object path, so of two capable adapters ending in hci0 and hci1,
        // hci0 is taken. A missing "Powered" value reads as false.
        for (auto object = objects.begin(); object != objects.end(); ++object) {
            if (object->contains(adapterInterface) && object->contains(advertisingManagerInterface)) {
                useAdapter(object.key().path(), object->value(adapterInterface).value(poweredProperty).toBool());
                return;
            }
        }
        forgetAdapter(State::unsupported);
    });
}

void BlueZPeripheral::useAdapter(const QString& path, bool powered) {
    if (path != adapterPath_) {
        // Passing the current state drops the old adapter's subscription and registration without
        // reporting a change. When the path is the same, this block is skipped: a newly found
        // device triggers a search, yet the advertisement stays registered and no second
        // subscription is made.
        forgetAdapter(state_);
        adapterPath_ = path;
        bus_.connect(bluezService, adapterPath_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(adapterPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    setState(powered ? State::poweredOn : State::poweredOff);
}

void BlueZPeripheral::forgetAdapter(State state) {
    if (!adapterPath_.isEmpty()) {
        bus_.disconnect(bluezService, adapterPath_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(adapterPropertiesChanged(QString, QVariantMap, QStringList)));
        adapterPath_.clear();
    }
    // BlueZ's registration is tied to the adapter or bluetoothd that went away. The fields are
    // settled before setState, so a handler that calls startAdvertising at once finds no adapter.
    registered_ = false;
    setState(state);
}

void BlueZPeripheral::adapterPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList&) {
    // The signal covers all interfaces at the adapter's path, and `changed` lists only what
    // changed, so an update without "Powered" leaves the state alone.
    if (interface != adapterInterface) return;
    if (const auto powered = changed.find(poweredProperty); powered != changed.end())
        setState(powered->toBool() ? State::poweredOn : State::poweredOff);
}

void BlueZPeripheral::objectsChanged() { findAdapter(); }

void BlueZPeripheral::setState(State state) {
    // Repeated searches often find the same state, which is not reported twice. state_ is stored
    // before the handler runs, so state() agrees with what it is told.
    if (state == state_) return;
    state_ = state;
    handlers_.stateChanged(state);
}

}  // namespace corvane
