/*
 * Does all the setup in the constructor and reports the outcome through running(). It copies the
 * program, creates the runtime folder, builds the environment, starts the process and then waits
 * for the process, its socket and its bus name together. socket() is set before the outcome is
 * known, so only running() tells whether anything listens there.
 */
#pragma once

// KWin for one test: kwin_wayland with its virtual backend (no screen, no input devices) on a
// bus of the test's own, with runtime and configuration folders of its own, stopped when the
// object is destroyed.

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnectionInterface>

namespace corvane::host_test {

class PrivateKWin {
public:
    PrivateKWin() {
        const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
        // The members are built before this body runs, so the bus has already started or failed
        // here.
        if (installed.isEmpty() || bus_.address().isEmpty() || !dir_.isValid()) return;
        // kwin_wayland carries file capabilities, which a container may refuse to run; a copy
        // runs without them.
        const QString program = dir_.filePath(QStringLiteral("kwin_wayland"));
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        // The runtime folder gets owner-only access, as is the rule for XDG_RUNTIME_DIR.
        if (!QFile::copy(installed, program) || !QDir().mkpath(runtime) ||
            !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("Q"));
        // Without the outer session's display variables KWin has no display to find but its own.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Both output channels go to one file, which log() can read while KWin still runs.
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("kwin.log")));
        process_.start(program, {QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"),
                                 QStringLiteral("--no-global-shortcuts"), QStringLiteral("--no-kactivities"),
                                 QStringLiteral("--socket"), QStringLiteral("wayland-kwin"), QStringLiteral("--width"),
                                 QStringLiteral("1280"), QStringLiteral("--height"), QStringLiteral("720")});
        // KWin puts the name given with --socket into XDG_RUNTIME_DIR, which gives this path.
        socket_ = runtime + QStringLiteral("/wayland-kwin");
        QDBusConnection watcher = bus_.connect();
        // The socket file alone proves too little: it can be there before KWin has taken its bus
        // name, and it can outlast a process that died. So the three conditions must hold at the
        // same moment.
        running_ = process_.waitForStarted(30000) &&
                   waitUntil(
                       [&] {
                           return process_.state() == QProcess::Running && QFile::exists(socket_) &&
                                  watcher.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin")).value();
                       },
                       std::chrono::seconds{60});
    }
    ~PrivateKWin() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        // Returns at once if the process has already ended; after kill() it waits for the end, so
        // that the QProcess is not destroyed while its child runs.
        process_.waitForFinished(10000);
    }
    PrivateKWin(const PrivateKWin&) = delete;
    PrivateKWin& operator=(const PrivateKWin&) = delete;

    bool running() const { return running_; }
    // KWin's Wayland socket.
    const QString& socket() const { return socket_; }
    // A new client connection to KWin's bus.
    QDBusConnection connect() { return bus_.connect(); }
    QString log() const {
        QFile file(dir_.filePath(QStringLiteral("kwin.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Declared first, so it is ready for the constructor's body and destroyed last, after the
    // process that uses it.
    PrivateDBus bus_;
    QTemporaryDir dir_;
    QProcess process_;
    QString socket_;
    bool running_ = false;
};

}  // namespace corvane::host_test
