#pragma once

#include "host/actions/DockReader.h"
#include "host/config/DockAppLoading.h"

#include <functional>
#include <vector>

namespace corvane {

class WindowLayer;

// Mirrors the desktop's Dock as the deck's Dock items: what the Dock keeps (see DockReader),
// with the applications that have an open window marked running and recent applications
// listed only while they run, at most ConfigLimits::maxDockApps items. Tells the application
// when the list changed. Main thread only.
class DockService final : public DockAppLoading {
public:
    using ChangeCallback = std::function<void(const std::vector<DockApp>&)>;

    DockService(DockSettings settings, DesktopApplications& applications, DesktopIcons& icons, WindowLayer& windows)
        : reader_(std::move(settings), applications, icons), windows_(windows) {}

    // Reads the Dock again (every icon drawn anew), then refreshes the running marks.
    void loadDockApps() override;
    // Recomputes the running marks over the items of the last read, without reading the Dock
    // again. The window layer's window events call it as windows open and close.
    void refreshRunningStatus();

    // The list after the last load or refresh; empty until the first.
    const std::vector<DockApp>& dockApps() const override { return dockApps_; }

    // Receives the new list after a load or refresh that changed it.
    ChangeCallback onDockAppsChanged;

private:
    void updateRunningStatus();

    DockReader reader_;
    WindowLayer& windows_;
    DockLists lists_;
    std::vector<DockApp> dockApps_;
};

}  // namespace corvane
