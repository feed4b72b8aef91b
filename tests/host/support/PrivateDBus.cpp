/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it and hands out client
 * connections. The constructor goes in order through service files, configuration, daemon start
 * and reading the address from the daemon's output; a check that fails returns early and leaves
 * the address empty. connect() uses that address and records each connection's name, so that the
 * destructor can drop the clients before it ends the daemon.
 */
#include "tests/host/support/PrivateDBus.h"

#include "tests/host/support/ServiceProcess.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <atomic>

namespace corvane::host_test {

namespace {

// Clients that cannot prove who they are are taken too: the test mDNS responder started by a
// user other than root is root in a user namespace of its own (scripts/private-avahi-daemon).
QString configuration(const QString& socketFolder, const QString& serviceFolder) {
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>custom</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <auth>ANONYMOUS</auth>
  <allow_anonymous/>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)")
        .arg(socketFolder, serviceFolder);
}

// An empty list still creates the folder, because the configuration names it as its servicedir.
bool writeServiceFiles(const QString& folder, const QStringList& names) {
    if (!QDir().mkpath(folder)) return false;
    for (const QString& name : names) {
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".service"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(name).toUtf8());
    }
    return true;
}

}  // namespace

PrivateDBus::PrivateDBus(const QStringList& activatable) {
    if (!dir_.isValid()) return;
    const QString services = dir_.filePath(QStringLiteral("services"));
    if (!writeServiceFiles(services, activatable)) return;
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(configuration(dir_.path(), services).toUtf8());
    // Closing flushes the buffered text, so it is on disk before the daemon reads it.
    config.close();

    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    // --nofork keeps the daemon this QProcess's own child, so that the destructor's terminate()
    // reaches it. Descriptor 1 is the standard output read below.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(serviceStartTimeoutMs)) return;
    // The address may arrive in pieces, so this waits for a whole line. The timeout counts anew
    // for each piece.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(serviceStartTimeoutMs)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateDBus::~PrivateDBus() {
    for (const QString& name : connectionNames_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(2000)) {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
}

QDBusConnection PrivateDBus::connect() {
    static std::atomic<int> counter = 0;
    // Qt hands back the existing connection when a name is already taken. The counter is shared by
    // the whole process, so two buses never use the same name.
    const QString name = QStringLiteral("corvane-test-bus-%1").arg(++counter);
    connectionNames_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace corvane::host_test
