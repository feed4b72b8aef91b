#include "host/platform/applications/XdgDesktopApplications.h"

#include "host/platform/applications/PlasmaLaunchers.h"
#include "host/platform/desktop/GSettingsReader.h"

#include <QtCore/QFile>

#include <gio/gio.h>

namespace corvane {

namespace {

// Cuts the 8 characters of ".desktop": "org.kde.dolphin.desktop" becomes "org.kde.dolphin", and an
// id without the ending comes back unchanged.
std::string withoutEntrySuffix(std::string id) {
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return id;
}

}  // namespace

std::optional<DesktopEntry> XdgDesktopApplications::application(std::string_view desktopId) {
    return DesktopEntryFiles::fromEnvironment().find(desktopId);
}

std::uint64_t XdgDesktopApplications::changeStamp() { return DesktopEntryFiles::fromEnvironment().changeStamp(); }

std::optional<std::string> XdgDesktopApplications::defaultFileManager() {
    GAppInfo* handler = g_app_info_get_default_for_type("inode/directory", FALSE);
    if (handler == nullptr) return std::nullopt;
    // The id belongs to the handler and can be null, so it is copied into a string before the
    // handler is released.
    const char* id = g_app_info_get_id(handler);
    std::optional<std::string> found = id ? std::optional(withoutEntrySuffix(id)) : std::nullopt;
    g_object_unref(handler);
    return found;
}

std::optional<std::vector<std::string>> XdgDesktopApplications::favoriteApps() {
    // The variable can hold several names separated by colons, hence a search instead of a
    // comparison; unset, it reads as empty and GNOME goes first.
    const bool plasmaSession = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"));
    auto first = plasmaSession ? plasmaFavorites() : gnomeFavorites();
    if (first && !first->empty()) return first;
    auto second = plasmaSession ? gnomeFavorites() : plasmaFavorites();
    // With no favourites on either side, an empty list wins over an absent one, so absent means
    // that neither desktop gave a list.
    return second && !second->empty() ? second : first ? first : second;
}

std::optional<std::vector<std::string>> XdgDesktopApplications::gnomeFavorites() {
    auto favorites = GSettingsReader::textList("org.gnome.shell", "favorite-apps");
    if (!favorites) return std::nullopt;
    for (std::string& id : *favorites) id = withoutEntrySuffix(std::move(id));
    return favorites;
}

std::optional<std::vector<std::string>> XdgDesktopApplications::plasmaFavorites() {
    QFile file(plasmaAppletsPath_.isEmpty() ? PlasmaLaunchers::appletsFilePath() : plasmaAppletsPath_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.readAll();
    const auto launchers = PlasmaLaunchers::launchers(std::string_view(text.constData(), text.size()));
    if (!launchers) return std::nullopt;
    std::vector<std::string> favorites;
    for (const std::string& launcher : *launchers) {
        std::optional<std::string> id = PlasmaLaunchers::desktopId(launcher);
        if (const auto kind = PlasmaLaunchers::preferredKind(launcher)) id = preferredApplication(*kind);
        if (id && std::ranges::find(favorites, *id) == favorites.end()) favorites.push_back(std::move(*id));
    }
    return favorites;
}

// The application a "preferred://" launcher stands for: the user's file manager or browser.
std::optional<std::string> XdgDesktopApplications::preferredApplication(const std::string& kind) {
    if (kind == "filemanager") return defaultFileManager();
    if (kind != "browser") return std::nullopt;
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("https");
    if (handler == nullptr) return std::nullopt;
    const char* id = g_app_info_get_id(handler);
    std::optional<std::string> found = id ? std::optional(withoutEntrySuffix(id)) : std::nullopt;
    g_object_unref(handler);
    return found;
}

}  // namespace corvane
