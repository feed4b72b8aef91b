#pragma once

#include "core/model/DockApp.h"
#include "host/platform/icons/ApplicationIconLookup.h"

#include <string>
#include <vector>

namespace corvane {

// A Dock item with the names its application's windows carry, for its running mark.
struct DockEntry {
    DockApp app;
    std::vector<std::string> windowNames;

    bool operator==(const DockEntry&) const = default;
};

// The Dock as one read finds it.
struct DockLists {
    // The file manager first, then the kept applications.
    std::vector<DockEntry> persistentApps;
    std::vector<DockEntry> recentApps;
    // The Trash.
    std::vector<DockEntry> persistentOthers;
};

// Reads the Dock's items from the desktop's favourite applications (GNOME Shell's dash, KDE
// Plasma's pinned launchers): the default file manager in front, then each favourite that is
// installed, and the Trash (the XDG trash) at the end, each with its icon drawn now. A desktop
// without favourites gives the file manager and the Trash.
class DockReader {
public:
    DockReader(DesktopApplications& applications, DesktopIcons& icons)
        : applications_(applications), icons_(icons), appIcons_(applications, icons) {}

    DockLists read();

private:
    std::vector<DockEntry> fileManager();
    DockEntry applicationEntry(const std::string& desktopId, std::string label,
                               const std::optional<DesktopEntry>& entry);
    DockEntry createTrashApp();
    std::optional<std::string> fetchAppIcon(const std::string& desktopId, const std::optional<DesktopEntry>& entry);

    DesktopApplications& applications_;
    DesktopIcons& icons_;
    ApplicationIconLookup appIcons_;
};

}  // namespace corvane
