/*
 * Runs pulseaudio with just the modules named on its command line and steers it with the pactl
 * tool. The constructor starts the server and then asks it for information over and over until it
 * answers; the address is kept only if that succeeds. Default output and readiness check both go
 * through control(), while freeze() and thaw() signal the process directly.
 */
#include "tests/host/support/PrivateSoundServer.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <csignal>

namespace corvane::host_test {

// Both programs are needed: even the constructor's readiness check runs pactl.
bool PrivateSoundServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

PrivateSoundServer::PrivateSoundServer(const QStringList& outputs) {
    if (!dir_.isValid()) return;
    const QString runtime = dir_.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = runtime + QStringLiteral("/native");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    // No session bus and no X display: the server stays to itself.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("DISPLAY"));
    server_.setProcessEnvironment(environment);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());

    // -n skips the default startup script, so just the modules given with -L are loaded. The idle
    // time of -1 keeps the server up while no client is connected.
    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("--daemonize=no"),
                          QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)};
    // One arg() fills both places: "left" gives sink_name=left and device.description=left. The
    // name goes in unquoted, so it must not contain blanks.
    for (const QString& output : outputs)
        arguments << QStringLiteral("-L")
                  << QStringLiteral("module-null-sink sink_name=%1 sink_properties=device.description=%1").arg(output);
    server_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server_.waitForStarted(10000)) return;
    // Set before the server is known to answer, because control() refuses to run without an
    // address.
    address_ = QStringLiteral("unix:") + socket;
    const QDeadlineTimer deadline(10000);
    while (!control({QStringLiteral("info")})) {
        // Looked at only between attempts, so a pactl that hangs can add up to its own 10 seconds
        // to the deadline.
        if (deadline.hasExpired() || server_.state() == QProcess::NotRunning) {
            address_.clear();
            return;
        }
        QThread::msleep(50);
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    // Without a process the id is 0, which kill() would take for the caller's own process group,
    // so this check comes before thaw().
    if (server_.state() == QProcess::NotRunning) return;
    // A stopped process does not act on SIGTERM until it continues; without this, a frozen server
    // would use up the whole wait and then be killed.
    thaw();
    server_.terminate();
    if (!server_.waitForFinished(3000)) {
        server_.kill();
        server_.waitForFinished(3000);
    }
}

bool PrivateSoundServer::setDefaultOutput(const QString& name) {
    return control({QStringLiteral("set-default-sink"), name});
}

// SIGSTOP cannot be caught, and the server's sockets stay open, so clients see a silent server
// rather than a lost one.
void PrivateSoundServer::freeze() { ::kill(static_cast<pid_t>(server_.processId()), SIGSTOP); }

void PrivateSoundServer::thaw() { ::kill(static_cast<pid_t>(server_.processId()), SIGCONT); }

bool PrivateSoundServer::control(const QStringList& arguments) {
    if (address_.isEmpty()) return false;
    QProcess pactl;
    pactl.setStandardOutputFile(QProcess::nullDevice());
    pactl.setStandardErrorFile(QProcess::nullDevice());
    pactl.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address_} + arguments);
    return pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

}  // namespace corvane::host_test
