#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>

namespace corvane::host_test {

// A D-Bus daemon for one test: a bus of its own with a policy that lets every client own any
// name, stopped when the object is destroyed. Tests put fake system services on it and hand the
// host's code a connection to it. The bus lists `activatable` as names it could start on first
// use; starting one fails, as no program stands behind it.
class PrivateDBus {
public:
    explicit PrivateDBus(const QStringList& activatable = {});
    ~PrivateDBus();
    PrivateDBus(const PrivateDBus&) = delete;
    PrivateDBus& operator=(const PrivateDBus&) = delete;

    // Empty when the daemon could not be started.
    const QString& address() const { return address_; }
    // A new client connection to the bus: each call gives a separate client.
    QDBusConnection connect();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connectionNames_;
};

}  // namespace corvane::host_test
