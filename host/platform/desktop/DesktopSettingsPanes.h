#pragma once

#include "host/platform/desktop/SystemSettingsPanes.h"

#include <QtCore/QString>

namespace corvane {

// The settings a Linux desktop has of these: a firewall's own settings program (firewalld's
// "firewall-config") where one is installed. Key events need no permission on X11, and
// windows and workspaces none either, so there is nothing else to open or reset.
class DesktopSettingsPanes final : public SystemSettingsPanes {
public:
    explicit DesktopSettingsPanes(QString firewallProgram = QStringLiteral("firewall-config"));

    bool canOpen(Pane pane) const override;
    bool open(Pane pane) override;
    bool canResetAccessibility() const override { return false; }
    bool resetAccessibility() override { return false; }

private:
    QString firewallProgram_;
};

}  // namespace corvane
