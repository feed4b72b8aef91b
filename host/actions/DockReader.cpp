#include "host/actions/DockReader.h"

#include "host/actions/DockLog.h"
#include "host/platform/files/PropertyList.h"
#include "host/platform/files/XdgLocations.h"
#include "host/platform/windows/ApplicationWindows.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QUrl>

#include <algorithm>

namespace corvane {

namespace {

// The tiles under a key of the preference file: none unless it is an array of dictionaries.
std::vector<PropertyListNode> tilesOf(const PropertyListNode& tiles) {
    std::vector<PropertyListNode> elements = tiles.elements();
    if (!std::ranges::all_of(elements, &PropertyListNode::isDictionary)) elements.clear();
    return elements;
}

// "folder-" and the label in lower case with every space replaced by "-".
std::string folderId(const std::string& label) {
    return "folder-" +
           QString::fromStdString(label).toLower().replace(QLatin1Char(' '), QLatin1Char('-')).toStdString();
}

// The folder a tile's URL text names: a file URL or an absolute path, without a closing "/".
std::optional<QString> folderPathOf(const std::string& urlText) {
    const QString text = QString::fromStdString(urlText);
    QString path;
    if (text.startsWith(QLatin1Char('/'))) {
        path = text;
    } else {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
        path = url.toLocalFile();
    }
    if (path.isEmpty()) return std::nullopt;
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The XDG trash's folder of trashed files.
QString trashFolder() { return XdgLocations::dataHome() + QStringLiteral("/Trash/files"); }

bool trashHoldsVisibleFiles() {
    const QStringList names =
        QDir(trashFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::ranges::any_of(names, [](const QString& name) { return !name.startsWith(QLatin1Char('.')); });
}

void logRead(const DockLists& lists) {
    qCDebug(lcDockService, "Read dock: %ld persistent, %ld recent, %ld others",
            static_cast<long>(lists.persistentApps.size()), static_cast<long>(lists.recentApps.size()),
            static_cast<long>(lists.persistentOthers.size()));
}

}  // namespace

QString DockSettings::defaultPreferencesPath() {
    return XdgLocations::homeDirectory() + QStringLiteral("/Library/Preferences/com.apple.dock.plist");
}

DockSettings DockSettings::fromSettings(const QSettings& settings) {
    const QString path = settings.value(QLatin1String(preferencesPathKey)).toString();
    return {path.isEmpty() ? defaultPreferencesPath() : path};
}

std::optional<DockLists> DockReader::read() {
    const QString& path = settings_.preferencesPath;
    QFile file(path);
    if (!file.exists()) {
        if (auto favorites = readFavorites()) return favorites;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcDockService, "Failed to read Dock plist at %s", qUtf8Printable(path));
        return std::nullopt;
    }
    const auto preferences = PropertyList::parse(file.readAll());
    if (!preferences || !preferences->root().isDictionary()) {
        qCCritical(lcDockService, "Failed to parse Dock plist");
        return std::nullopt;
    }
    const PropertyListNode root = preferences->root();
    DockLists lists;
    lists.persistentApps = finder();
    std::ranges::move(parseAppEntries(root.item("persistent-apps"), true), std::back_inserter(lists.persistentApps));
    lists.recentApps = parseAppEntries(root.item("recent-apps"), false);
    lists.persistentOthers = parseOtherEntries(root.item("persistent-others"));
    lists.persistentOthers.push_back(createTrashApp());
    logRead(lists);
    return lists;
}

// GNOME's dash in place of the Dock: its favourites as kept applications (those installed,
// the file manager already in front left out), no recent applications, no folders.
std::optional<DockLists> DockReader::readFavorites() {
    const auto favorites = applications_.favoriteApps();
    if (!favorites) return std::nullopt;
    DockLists lists;
    lists.persistentApps = finder();
    const std::string fileManager = lists.persistentApps.empty() ? "" : lists.persistentApps.front().app.id;
    for (const std::string& id : *favorites) {
        if (id == fileManager) continue;
        const auto entry = applications_.application(id);
        if (entry) lists.persistentApps.push_back(applicationEntry(id, entry->name, true, entry));
    }
    lists.persistentOthers.push_back(createTrashApp());
    logRead(lists);
    return lists;
}

// The default file manager, Finder's counterpart; none when no application opens folders.
std::vector<DockEntry> DockReader::finder() {
    const auto id = applications_.defaultFileManager();
    if (!id) return {};
    const auto entry = applications_.application(*id);
    return {applicationEntry(*id, entry ? entry->name : *id, true, entry)};
}

std::vector<DockEntry> DockReader::parseAppEntries(const PropertyListNode& tiles, bool isPersistent) {
    std::vector<DockEntry> entries;
    for (const PropertyListNode& tile : tilesOf(tiles)) {
        const PropertyListNode tileData = tile.item("tile-data");
        auto label = tileData.item("file-label").text();
        const auto bundleId = tileData.item("bundle-identifier").text();
        if (!tileData.isDictionary() || !label || !bundleId) continue;
        entries.push_back(
            applicationEntry(*bundleId, std::move(*label), isPersistent, applications_.application(*bundleId)));
    }
    return entries;
}

std::vector<DockEntry> DockReader::parseOtherEntries(const PropertyListNode& tiles) {
    std::vector<DockEntry> entries;
    for (const PropertyListNode& tile : tilesOf(tiles)) {
        const PropertyListNode tileData = tile.item("tile-data");
        if (!tileData.isDictionary()) continue;
        if (tile.item("tile-type").text() == "trash-tile") {
            entries.push_back(createTrashApp());
            continue;
        }
        if (auto label = tileData.item("file-label").text())
            entries.push_back(folderEntry(tileData, std::move(*label)));
    }
    return entries;
}

DockEntry DockReader::applicationEntry(const std::string& bundleId, std::string label, bool isPersistent,
                                       const std::optional<DesktopEntry>& entry) {
    DockApp app{bundleId, std::move(label), bundleId, fetchAppIcon(bundleId, entry), false, std::nullopt, isPersistent};
    return {std::move(app),
            ApplicationWindows::namesOf(bundleId, entry ? entry->startupWMClass : "", entry ? entry->executable : "")};
}

DockEntry DockReader::folderEntry(const PropertyListNode& tileData, std::string label) {
    const std::string id = folderId(label);
    DockApp app{id, std::move(label), id, std::nullopt, false, std::nullopt, true};
    const auto urlText = tileData.item("file-data").item("_CFURLString").text();
    if (const auto path = urlText ? folderPathOf(*urlText) : std::nullopt) {
        app.folderPath = path->toStdString();
        auto icon = icons_.fileIcon(*path);
        if (icon) app.iconData = std::move(*icon);
        else qCDebug(lcDockService, "Failed to encode folder icon as PNG for %s", qUtf8Printable(*path));
    }
    return {std::move(app), {}};
}

DockEntry DockReader::createTrashApp() {
    DockApp app{"trash", "Trash", "trash", std::nullopt, false, trashFolder().toStdString(), true};
    auto icon = icons_.icon(trashHoldsVisibleFiles() ? "user-trash-full" : "user-trash");
    if (!icon && icon.error() == IconFailure::notFound) icon = icons_.icon("user-trash");
    if (icon) app.iconData = std::move(*icon);
    else qCDebug(lcDockService, "Failed to encode trash icon as PNG");
    return {std::move(app), {}};
}

std::optional<std::string> DockReader::fetchAppIcon(const std::string& bundleId,
                                                    const std::optional<DesktopEntry>& entry) {
    if (!entry) {
        qCDebug(lcDockService, "Could not find app URL for bundle ID: %s", bundleId.c_str());
        return std::nullopt;
    }
    auto icon = appIcons_.iconOf(*entry);
    if (!icon) {
        qCDebug(lcDockService, "Failed to encode icon as PNG for %s", bundleId.c_str());
        return std::nullopt;
    }
    return std::move(*icon);
}

}  // namespace corvane
