/*
 * Looks the firewall program up anew for each query and each opening, so installing or removing it
 * takes effect without a restart, and starts it detached so it can outlive this process.
 */
#include "host/platform/desktop/DesktopSettingsPanes.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace corvane {

DesktopSettingsPanes::DesktopSettingsPanes(QString firewallProgram) : firewallProgram_(std::move(firewallProgram)) {}

bool DesktopSettingsPanes::canOpen(Pane pane) const {
    return pane == Pane::firewall && !QStandardPaths::findExecutable(firewallProgram_).isEmpty();
}

bool DesktopSettingsPanes::open(Pane pane) {
    if (!canOpen(pane)) return false;
    return QProcess::startDetached(QStandardPaths::findExecutable(firewallProgram_), {});
}

}  // namespace corvane
