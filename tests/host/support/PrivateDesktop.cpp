/*
 * Brings up Xvfb, and openbox on it when asked, and runs command line tools against that display.
 * The constructor learns the display number from the server's output and sets display_ as its last
 * step, so a name that is not empty means the desktop came up as far as it was asked to. run()
 * relies on this and starts nothing while the name is empty.
 */
#include "tests/host/support/PrivateDesktop.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/ServiceProcess.h"
#include "tests/host/support/WindowManagerCatchUp.h"

namespace corvane::host_test {

PrivateDesktop::PrivateDesktop(WindowManager windowManager) {
    if (!dir_.isValid()) return;
    // The server writes its display number to standard output once it accepts clients.
    server_.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd the server picks a free display number itself, so desktops of several tests
    // can run side by side.
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // A busy machine can hold up the server's start for many seconds.
    if (!server_.waitForStarted(desktopWaitBoundMs)) return;
    while (!server_.canReadLine() && server_.waitForReadyRead(desktopWaitBoundMs)) {
    }
    const QString number = QString::fromUtf8(server_.readLine()).trimmed();
    if (number.isEmpty()) return;
    // The server writes the bare number: 7 becomes ":7".
    const QString display = QLatin1Char(':') + number;
    if (windowManager == WindowManager::none) {
        display_ = display;
        return;
    }

    // Openbox with its stock configuration: HOME and the config folder are this test's own.
    windowManager_.setProcessEnvironment([&] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Uses the local name, as display_ stays empty until the window manager is ready.
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("HOME"), dir_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        return environment;
    }());
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(desktopWaitBoundMs)) return;
    // Ready once it manages windows.
    if (waitForWindowManager(display.toStdString(), desktopWaitBound)) display_ = display;
}

PrivateDesktop::~PrivateDesktop() {
    // The window manager is a client of the server, so it goes first, while its display still
    // exists.
    stopServiceProcess(windowManager_);
    stopServiceProcess(server_);
}

QProcessEnvironment PrivateDesktop::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    return environment;
}

std::optional<QString> PrivateDesktop::run(const QString& program, const QStringList& arguments) {
    if (display_.isEmpty()) return std::nullopt;
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    // waitForFinished() also returns false for a program that did not start. The exit code means
    // something only after a normal exit, hence the check before it. Success without output gives
    // an empty string, not an absent one.
    if (!tool.waitForFinished(serviceStartTimeoutMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace corvane::host_test
