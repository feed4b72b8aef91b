#pragma once

#include "host/actions/DockReader.h"
#include "host/config/DockAppLoading.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class Observation;
class WindowLayer;

// Mirrors the desktop's Dock as the deck's Dock items: what the Dock keeps (see DockReader),
// with the applications that have an open window marked running and recent applications
// listed only while they run, at most ConfigLimits::maxDockApps items. The running marks follow
// the window layer's window list from construction on. Tells the application when the list
// changed. Main thread only.
class DockService final : public DockAppLoading {
public:
    using ChangeCallback = std::function<void(const std::vector<DockApp>&)>;

    DockService(DesktopApplications& applications, DesktopIcons& icons, WindowLayer& windows);
    ~DockService() override;

    // Reads the Dock again (every icon drawn anew), then refreshes the running marks.
    void loadDockApps() override;
    // Recomputes the running marks over the items of the last read, without reading the Dock
    // again; runs whenever windows open or close.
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
    std::unique_ptr<Observation> windowsObservation_;
};

}  // namespace corvane
