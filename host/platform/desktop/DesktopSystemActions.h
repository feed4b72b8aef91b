#pragma once

#include "host/platform/desktop/SystemActions.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>

namespace corvane {

class Clock;
class WindowLayer;

// System actions on a Linux desktop: window actions through the window manager, the lock
// screen through the session manager's command, which must say it locked. Actions that belong
// to one desktop's own shell (overview, launcher, search, notification list) have no common
// equivalent and fail saying so.
class DesktopSystemActions final : public SystemActions {
public:
    // How long the lock command may take.
    static constexpr std::chrono::seconds lockTimeout{10};

    DesktopSystemActions(WindowLayer& windows, Clock& clock,
                         QStringList lockCommand = {QStringLiteral("loginctl"), QStringLiteral("lock-session")});

    QCoro::Task<std::expected<void, std::string>> perform(SystemAction action) override;

private:
    std::expected<void, std::string> onActiveWindow(bool (WindowLayer::*operation)(std::uint32_t));
    std::expected<void, std::string> cycleWindows(bool forward);
    QCoro::Task<std::expected<void, std::string>> lockScreen();

    WindowLayer& windows_;
    Clock& clock_;
    QStringList lockCommand_;
};

}  // namespace corvane
