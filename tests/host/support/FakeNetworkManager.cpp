/*
 * Runs a mock of the NetworkManager D-Bus service as a Python child process on a private bus and
 * drives it with blocking calls. The constructor needs the bus first, then starts the process,
 * then waits for the service name; an empty bus address, a failed start or a timeout leaves
 * running_ false. Devices and access points are made through the mock's own interface, and the
 * object paths it returns are the handles later calls take.
 */
#include "tests/host/support/FakeNetworkManager.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/ServiceProcess.h"

#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <csignal>

namespace corvane::host_test {

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");

}  // namespace

// A failed start, a crash, a non-zero exit or more than 10 seconds without finishing all count as
// not installed.
bool FakeNetworkManager::installed() {
    if (!QFileInfo(python).isExecutable()) return false;
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

FakeNetworkManager::FakeNetworkManager() : control_(bus_.connect()) {
    if (bus_.address().isEmpty()) return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The template serves the system bus: this test's bus plays it.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
    service_.setProcessEnvironment(environment);
    service_.setStandardOutputFile(QProcess::nullDevice());
    service_.setStandardErrorFile(QProcess::nullDevice());
    service_.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                            QStringLiteral("networkmanager")});
    if (!service_.waitForStarted(10000)) return;
    // A started process has not yet claimed its name, and calls made before it does would find no
    // service.
    running_ =
        waitUntil([&] { return control_.interface()->isServiceRegistered(service).value(); }, std::chrono::seconds{15});
}

// The process is stopped in the body, before the members are destroyed, so the bus outlives the
// service that uses it.
FakeNetworkManager::~FakeNetworkManager() { stopServiceProcess(service_); }

QDBusMessage FakeNetworkManager::call(const QString& path, const QString& interface, const QString& method,
                                      const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return control_.call(message, QDBus::Block, 10000);
}

// The second call is addressed to the path returned by the first, so the order is fixed.
QString FakeNetworkManager::addWiFiDevice(const QString& interfaceName) {
    const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/NetworkManager"), mockInterface,
                                    QStringLiteral("AddWiFiDevice"), {interfaceName, interfaceName, 100});
    const QString device = reply.arguments().value(0).toString();
    // The template leaves the joined access point out; it starts as none.
    call(device, mockInterface, QStringLiteral("AddProperty"),
         {wirelessInterface, QStringLiteral("ActiveAccessPoint"),
          QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))))});
    return device;
}

// The suffixes and the uchar cast choose the D-Bus types: 2437u travels as an unsigned 32-bit
// integer and 80 as a byte.
QString FakeNetworkManager::addAccessPoint(const QString& device, const QString& name, const QString& ssid) {
    const QDBusMessage reply =
        call(QStringLiteral("/org/freedesktop/NetworkManager"), mockInterface, QStringLiteral("AddAccessPoint"),
             {device, name, ssid, QStringLiteral("11:22:33:44:55:66"), 2u, 2437u, 54000u,
              QVariant::fromValue(static_cast<uchar>(80)), 0u});
    return reply.arguments().value(0).toString();
}

// Set takes its value as a variant, hence the QDBusVariant around the object path. An error reply
// or a timeout gives false.
bool FakeNetworkManager::setActiveAccessPoint(const QString& device, const QString& accessPoint) {
    const QDBusMessage reply =
        call(device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {wirelessInterface, QStringLiteral("ActiveAccessPoint"),
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(accessPoint))))});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// A stopped process keeps its bus connection, so the name stays registered while calls to it wait.
void FakeNetworkManager::freeze() { ::kill(static_cast<pid_t>(service_.processId()), SIGSTOP); }

void FakeNetworkManager::thaw() { ::kill(static_cast<pid_t>(service_.processId()), SIGCONT); }

}  // namespace corvane::host_test
