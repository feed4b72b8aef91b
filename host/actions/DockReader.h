#pragma once

#include "core/model/DockApp.h"
#include "host/platform/icons/ApplicationIconLookup.h"

#include <QtCore/QString>

#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace corvane {

class PropertyListNode;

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
    // Folders, then the Trash.
    std::vector<DockEntry> persistentOthers;
};

struct DockSettings {
    static constexpr const char* preferencesPathKey = "dockPreferencesPath";

    // The Dock's preference file (a property list). Where no file is, GNOME's favourite
    // applications stand in for the Dock.
    QString preferencesPath;

    // "Library/Preferences/com.apple.dock.plist" in the home folder.
    static QString defaultPreferencesPath();
    // The path the user set, the default one when none is set.
    static DockSettings fromSettings(const QSettings& settings);
};

// Reads the Dock's items: the preference file's kept and recent applications and its folder
// tiles, or GNOME's favourites, with the default file manager in front and the Trash (the
// XDG trash) at the end, each with its icon drawn now. Failures are logged.
class DockReader {
public:
    DockReader(DockSettings settings, DesktopApplications& applications, DesktopIcons& icons)
        : settings_(std::move(settings)), applications_(applications), icons_(icons), appIcons_(applications, icons) {}

    // Nothing when neither the preference file nor GNOME's favourites could be read.
    std::optional<DockLists> read();

private:
    std::optional<DockLists> readFavorites();
    std::vector<DockEntry> finder();
    std::vector<DockEntry> parseAppEntries(const PropertyListNode& tiles, bool isPersistent);
    std::vector<DockEntry> parseOtherEntries(const PropertyListNode& tiles);
    DockEntry applicationEntry(const std::string& bundleId, std::string label, bool isPersistent,
                               const std::optional<DesktopEntry>& entry);
    DockEntry folderEntry(const PropertyListNode& tileData, std::string label);
    DockEntry createTrashApp();
    std::optional<std::string> fetchAppIcon(const std::string& bundleId, const std::optional<DesktopEntry>& entry);

    DockSettings settings_;
    DesktopApplications& applications_;
    DesktopIcons& icons_;
    ApplicationIconLookup appIcons_;
};

}  // namespace corvane
