#pragma once

#include "host/platform/desktop/SystemActions.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace corvane {

class WindowLayer;

// System actions on a Linux desktop: window actions through the window manager, the lock
// screen through the session manager's command. Actions that belong to one desktop's own
// shell (overview, launcher, search, notification list) have no common equivalent and fail
// saying so.
class DesktopSystemActions final : public SystemActions {
public:
    explicit DesktopSystemActions(WindowLayer& windows, QStringList lockCommand = {QStringLiteral("loginctl"),
                                                                                   QStringLiteral("lock-session")});

    QCoro::Task<std::expected<void, std::string>> perform(SystemAction action) override;

private:
    std::expected<void, std::string> onActiveWindow(bool (WindowLayer::*operation)(std::uint32_t));
    std::expected<void, std::string> cycleWindows(bool forward);
    std::expected<void, std::string> lockScreen();

    WindowLayer& windows_;
    QStringList lockCommand_;
};

}  // namespace corvane
