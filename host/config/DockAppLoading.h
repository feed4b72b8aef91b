#pragma once

#include "core/model/DockApp.h"

#include <vector>

namespace corvane {

// What the live-section loader needs of the Dock service: reading the Dock again and the list
// it read.
class DockAppLoading {
public:
    virtual ~DockAppLoading() = default;

    // Re-reads the Dock and its applications' running state into dockApps(); never fails.
    virtual void loadDockApps() = 0;
    // The list of the last load (at most 50 items).
    virtual const std::vector<DockApp>& dockApps() const = 0;
};

}  // namespace corvane
