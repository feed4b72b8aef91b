/*
 * Builds the Dock's lists from the desktop's applications and icons, reading everything afresh on
 * each call. The file manager is found first because its id is needed to keep it from appearing
 * twice among the favourites. Each application passes through applicationEntry, which joins label,
 * icon and window names, while the Trash is put together on its own. A missing icon is logged and
 * leaves the item in the list without one.
 */
#include "host/actions/DockReader.h"

#include "host/actions/DockLog.h"
#include "host/platform/files/XdgLocations.h"
#include "host/platform/windows/ApplicationWindows.h"

#include <QtCore/QDir>

#include <algorithm>

namespace corvane {

namespace {

// The XDG trash's folder of trashed files.
QString trashFolder() { return XdgLocations::dataHome() + QStringLiteral("/Trash/files"); }

bool trashHoldsVisibleFiles() {
    // Qt leaves broken symbolic links out of a listing unless System is set, so a trashed one
    // counts too. Dot files are listed but then passed over: a trash holding only ".cache" shows
    // as empty.
    const QStringList names =
        QDir(trashFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::ranges::any_of(names, [](const QString& name) { return !name.startsWith(QLatin1Char('.')); });
}

}  // namespace

// The favourites as kept applications (those installed, the file manager already in front
// left out), no recent applications, no folders.
DockLists DockReader::read() {
    DockLists lists;
    lists.persistentApps = fileManager();
    const std::string fileManagerId = lists.persistentApps.empty() ? "" : lists.persistentApps.front().app.id;
    const auto favorites = applications_.favoriteApps();
    if (!favorites || favorites->empty()) qCDebug(lcDockService, "The desktop keeps no favourite applications");
    for (const std::string& id : favorites.value_or(std::vector<std::string>{})) {
        // The file manager already stands first, and as a favourite too it would be listed twice.
        if (id == fileManagerId) continue;
        const auto entry = applications_.application(id);
        // The entry supplies the label, so a favourite without one is dropped.
        if (entry) lists.persistentApps.push_back(applicationEntry(id, entry->name, entry));
        else qCDebug(lcDockService, "Favourite %s is not installed", id.c_str());
    }
    lists.persistentOthers.push_back(createTrashApp());
    qCDebug(lcDockService, "Read dock: %ld applications", static_cast<long>(lists.persistentApps.size()));
    return lists;
}

// The default file manager, Finder's counterpart; none when no application opens folders.
std::vector<DockEntry> DockReader::fileManager() {
    const auto id = applications_.defaultFileManager();
    if (!id) return {};
    const auto entry = applications_.application(*id);
    // Unlike a favourite, the file manager stays without a desktop entry: its id then serves as
    // the label and it has no icon.
    return {applicationEntry(*id, entry ? entry->name : *id, entry)};
}

DockEntry DockReader::applicationEntry(const std::string& desktopId, std::string label,
                                       const std::optional<DesktopEntry>& entry) {
    DockApp app{desktopId, std::move(label), desktopId, fetchAppIcon(desktopId, entry), false, std::nullopt, true};
    // The id, the startup window class and the executable all go into the names, by which
    // DockService later matches open windows. Without an entry only the id is known.
    return {std::move(app),
            ApplicationWindows::namesOf(desktopId, entry ? entry->startupWMClass : "", entry ? entry->executable : "")};
}

DockEntry DockReader::createTrashApp() {
    DockApp app{"trash", "Trash", "trash", std::nullopt, false, trashFolder().toStdString(), true};
    auto icon = icons_.icon(trashHoldsVisibleFiles() ? "user-trash-full" : "user-trash");
    // Only a missing icon leads to the plain one, as for a theme that has no picture of a full
    // trash. Other failures are not tried again.
    if (!icon && icon.error() == IconFailure::notFound) icon = icons_.icon("user-trash");
    if (icon) app.iconData = std::move(*icon);
    else qCDebug(lcDockService, "Failed to encode trash icon as PNG");
    // The Trash has no windows of its own, hence no names to match.
    return {std::move(app), {}};
}

std::optional<std::string> DockReader::fetchAppIcon(const std::string& desktopId,
                                                    const std::optional<DesktopEntry>& entry) {
    if (!entry) {
        qCDebug(lcDockService, "No desktop entry for %s", desktopId.c_str());
        return std::nullopt;
    }
    auto icon = appIcons_.iconOf(*entry);
    if (!icon) {
        qCDebug(lcDockService, "Failed to encode icon as PNG for %s", desktopId.c_str());
        return std::nullopt;
    }
    return std::move(*icon);
}

}  // namespace corvane
