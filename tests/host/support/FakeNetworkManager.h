#pragma once

#include "tests/host/support/PrivateDBus.h"

#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>

namespace corvane::host_test {

// NetworkManager as python3-dbusmock's template plays it, on a bus of its own, stopped when
// the object is destroyed. Tests add Wi-Fi devices and access points and join networks
// through it, and can freeze it to play a service that stops answering.
class FakeNetworkManager {
public:
    // python3-dbusmock for the system's own Python.
    static bool installed();

    FakeNetworkManager();
    ~FakeNetworkManager();
    FakeNetworkManager(const FakeNetworkManager&) = delete;
    FakeNetworkManager& operator=(const FakeNetworkManager&) = delete;

    // Whether the service owns its name on the bus.
    bool running() const { return running_; }
    // A connection to the bus the service is on, for the code under test.
    QDBusConnection connect() { return bus_.connect(); }

    // A Wi-Fi device; its object path.
    QString addWiFiDevice(const QString& interfaceName);
    // An access point with that network name seen by the device; its object path.
    QString addAccessPoint(const QString& device, const QString& name, const QString& ssid);
    // Joins the device to the access point ("/" for none).
    bool setActiveAccessPoint(const QString& device, const QString& accessPoint);

    // Stops and continues the service's process, which meanwhile answers nothing.
    void freeze();
    void thaw();

private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments);

    PrivateDBus bus_;
    QDBusConnection control_;
    QProcess service_;
    bool running_ = false;
};

}  // namespace corvane::host_test
