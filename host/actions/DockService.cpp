/*
 * Keeps the list of Dock items with their running marks and reports it when it changes.
 * loadDockApps reads the items into lists_, and updateRunningStatus turns them into dockApps_ by
 * matching their window names against the open windows. A change in the window list repeats only
 * the second step, so no icons are read again.
 */
#include "host/actions/DockService.h"

#include "core/model/ConfigLimits.h"
#include "host/actions/DockLog.h"
#include "host/platform/windows/ApplicationWindows.h"
#include "host/platform/windows/WindowLayer.h"

#include <algorithm>

namespace corvane {

DockService::DockService(DesktopApplications& applications, DesktopIcons& icons, WindowLayer& windows)
    : reader_(applications, icons), windows_(windows) {
    windowsObservation_ = windows_.observe([this](WindowLayerChange change) {
        if (change == WindowLayerChange::windowList) refreshRunningStatus();
    });
    qCDebug(lcDockService, "Window observer set up for the running marks");
}

DockService::~DockService() = default;

void DockService::loadDockApps() {
    qCDebug(lcDockService, "Loading Dock apps...");
    lists_ = reader_.read();
    updateRunningStatus();
    qCInfo(lcDockService, "Loaded %ld Dock apps", static_cast<long>(dockApps_.size()));
}

// Works on the lists of the last loadDockApps, so a newly added favourite does not appear through
// this call.
void DockService::refreshRunningStatus() { updateRunningStatus(); }

void DockService::updateRunningStatus() {
    // The open windows are read once, so all items are marked from the same state.
    const ApplicationWindows::OpenWindowNames running(windows_.windows());
    std::vector<DockApp> apps;
    for (const DockEntry& entry : lists_.persistentApps) {
        apps.push_back(entry.app);
        apps.back().isRunning = running.containsAnyOf(entry.windowNames);
    }
    for (const DockEntry& entry : lists_.recentApps) {
        // Recent applications are listed only while they have a window open.
        if (!running.containsAnyOf(entry.windowNames)) continue;
        apps.push_back(entry.app);
        apps.back().isRunning = true;
    }
    for (const DockEntry& entry : lists_.persistentOthers) apps.push_back(entry.app);

    if (apps.size() > ConfigLimits::maxDockApps) {
        qCCritical(lcDockService, "Dock has %ld apps, limiting to %ld for iOS client.", static_cast<long>(apps.size()),
                   static_cast<long>(ConfigLimits::maxDockApps));
        // The cut is made at the end, so the Trash goes first, then recent applications, and the
        // kept ones last.
        apps.resize(ConfigLimits::maxDockApps);
    }
    // Compared before the move below replaces the old list.
    const bool changed = apps != dockApps_;
    dockApps_ = std::move(apps);
    if (!changed) return;
    qCDebug(lcDockService, "Dock apps updated: %ld total (%ld running)", static_cast<long>(dockApps_.size()),
            static_cast<long>(std::ranges::count_if(dockApps_, &DockApp::isRunning)));
    if (onDockAppsChanged) onDockAppsChanged(dockApps_);
}

}  // namespace corvane
