/*
 * Prepares a folder and a configuration once, in the constructor, and sets usable_ only if that
 * worked; start() and stop() can then be repeated on it. The Wayland socket keeps its path across
 * restarts, while start() looks up the control socket anew and keeps it in swaySocket_. swaymsg()
 * sends its queries there, and focusedApplication() searches the window tree it returns. Under
 * root the process belongs to another user, which is why the constructor takes care of owners and
 * permissions.
 */
#pragma once

// A headless sway of one test's own, as the test services start theirs (scripts/with-test-services)
// but with XWayland when asked, and one that can be stopped and started again on the same
// socket. sway refuses to run as root: a root test starts it as the unprivileged user
// corvane-compositor, which the test services create.

#include "tests/host/support/EventLoop.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

#include <optional>

namespace corvane::host_test {

class PrivateSway {
public:
    explicit PrivateSway(bool xwayland) : xwayland_(xwayland) {
        if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty() || !dir_.isValid()) return;
        // Files the compositor's user writes (the programs it starts write theirs here too).
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadOther | QFileDevice::WriteOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                               QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        runtime_ = dir_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime_);
        QFile config(dir_.filePath(QStringLiteral("sway.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        // "force" starts XWayland together with sway instead of on the first X client.
        config.write(xwayland_ ? "xwayland force\n" : "xwayland disable\n");
        config.write("output HEADLESS-1 resolution 1280x720\n");
        config.close();
        // sway may run as another user than the one that wrote this file, so everyone may read it.
        config.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (::geteuid() == 0) {
            QProcess chown;
            // The colon with no group after it also hands the folder to that user's login group.
            chown.start(QStringLiteral("chown"), {QStringLiteral("corvane-compositor:"), runtime_});
            if (!chown.waitForFinished(10000) || chown.exitCode() != 0) return;
        }
        QFile::setPermissions(runtime_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        usable_ = true;
    }
    ~PrivateSway() { stop(); }
    PrivateSway(const PrivateSway&) = delete;
    PrivateSway& operator=(const PrivateSway&) = delete;

    // Starts sway (again) and waits until its socket and its control socket answer.
    bool start() {
        if (!usable_) return false;
        // Ends a sway that still runs and removes its control socket, so that the search below
        // finds the new one.
        stop();
        QStringList command;
        // setpriv replaces itself with sway, so process_ still signals sway itself. --clear-groups
        // drops root's supplementary groups, which a change of user id alone would leave in place.
        if (::geteuid() == 0)
            command << QStringLiteral("setpriv") << QStringLiteral("--reuid=corvane-compositor")
                    << QStringLiteral("--regid=corvane-compositor") << QStringLiteral("--clear-groups");
        command << QStringLiteral("sway") << QStringLiteral("--config") << dir_.filePath(QStringLiteral("sway.conf"));
        // Built from nothing instead of from the test's own environment, so an outer session's
        // DISPLAY or WAYLAND_DISPLAY cannot steer sway. PATH is carried over so that the programs
        // are found.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), runtime_);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        // The single output gets the name HEADLESS-1, the one whose size sway.conf sets.
        environment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        // pixman draws in software, so no graphics device is needed.
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Appending keeps the output of earlier runs, so log() covers restarts too.
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("sway.log")), QIODevice::Append);
        // start() takes the list by reference and so sees it without its first word: "sway
        // --config x" runs sway with "--config" and "x".
        process_.start(command.takeFirst(), command);
        if (!process_.waitForStarted(10000)) return false;
        return waitUntil(
            [this] {
                // The control socket's name contains sway's process id, so it differs from run to
                // run and must be searched for. Sockets are not regular files; QDir::System makes
                // the listing include them.
                const QStringList sockets =
                    QDir(runtime_).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System | QDir::Files);
                swaySocket_ = sockets.isEmpty() ? QString() : QDir(runtime_).filePath(sockets.constLast());
                // swaymsg() reads the swaySocket_ assigned just above and comes last, so the tool
                // is run only once both sockets exist. Its answer shows that sway serves requests,
                // which a socket file alone does not.
                return process_.state() == QProcess::Running && QFile::exists(socket()) && !swaySocket_.isEmpty() &&
                       swaymsg({QStringLiteral("-t"), QStringLiteral("get_version")}).has_value();
            },
            desktopWaitBound);
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        // Returns at once after a normal end; after kill() it waits until the process is gone.
        process_.waitForFinished(10000);
        // The old control socket stays behind; the next start makes another.
        if (!swaySocket_.isEmpty()) QFile::remove(swaySocket_);
        swaySocket_.clear();
    }

    // sway takes the first free name from wayland-1 on. The runtime folder is this object's own,
    // so a restart gets the same name again.
    QString socket() const { return runtime_ + QStringLiteral("/wayland-1"); }
    QString swaySocket() const { return swaySocket_; }
    // A folder every program of the compositor's may write.
    QString files() const { return dir_.path(); }
    QString log() const {
        QFile file(dir_.filePath(QStringLiteral("sway.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::optional<QJsonDocument> swaymsg(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces an inherited SWAYSOCK, so the query goes to this sway and not to one the test
        // may run under.
        environment.insert(QStringLiteral("SWAYSOCK"), swaySocket_);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--raw")} + arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0) return std::nullopt;
        // Output that is not JSON gives a null document, not an absent result; absent means that
        // the tool failed or took too long.
        return QJsonDocument::fromJson(process.readAllStandardOutput());
    }

    // The focused window's application id (a Wayland program's) or class (an X program's).
    QString focusedApplication() const {
        const auto tree = swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
        return tree ? focusedIn(tree->object()) : QString();
    }

private:
    // Searches depth first and returns the first name found. An X window has no app_id, so the
    // empty string leads on to its class. A focused workspace without windows has neither and
    // gives an empty result, the same as no focus at all.
    static QString focusedIn(const QJsonObject& node) {
        if (node.value(QStringLiteral("focused")).toBool()) {
            const QString appId = node.value(QStringLiteral("app_id")).toString();
            if (!appId.isEmpty()) return appId;
            return node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString();
        }
        // sway lists floating windows apart from the tiled ones, so both lists must be searched.
        for (const QString& children : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
            for (const QJsonValue& child : node.value(children).toArray())
                if (QString found = focusedIn(child.toObject()); !found.isEmpty()) return found;
        return {};
    }

    bool xwayland_;
    bool usable_ = false;
    QTemporaryDir dir_;
    QString runtime_;
    QString swaySocket_;
    QProcess process_;
};

}  // namespace corvane::host_test
