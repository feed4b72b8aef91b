#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace corvane::host_test {

// An X display of its own for one test: an X server (Xvfb) with the openbox window manager,
// both stopped when the object is destroyed. Tests that switch desktops or move the focus run
// here, so they never disturb tests that type into the test services' shared display.
class PrivateDesktop {
public:
    enum class WindowManager { openbox, none };
    explicit PrivateDesktop(WindowManager windowManager = WindowManager::openbox);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Such as ":7"; empty when the server or the window manager could not be started.
    const QString& displayName() const { return display_; }
    // Runs a tool (wmctrl, xdotool) on this display: its standard output, or absent when it
    // could not run or failed.
    std::optional<QString> run(const QString& program, const QStringList& arguments);

private:
    QProcessEnvironment environment() const;

    QTemporaryDir dir_;
    QProcess server_;
    QProcess windowManager_;
    QString display_;
};

}  // namespace corvane::host_test
