#include "host/platform/applications/XdgDesktopApplications.h"

#include "host/platform/desktop/GSettingsReader.h"

#include <gio/gio.h>

namespace corvane {

namespace {

std::string withoutEntrySuffix(std::string id) {
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return id;
}

}  // namespace

std::optional<DesktopEntry> XdgDesktopApplications::application(std::string_view desktopId) {
    return DesktopEntryFiles::fromEnvironment().find(desktopId);
}

std::optional<std::string> XdgDesktopApplications::defaultFileManager() {
    GAppInfo* handler = g_app_info_get_default_for_type("inode/directory", FALSE);
    if (handler == nullptr) return std::nullopt;
    const char* id = g_app_info_get_id(handler);
    std::optional<std::string> found = id ? std::optional(withoutEntrySuffix(id)) : std::nullopt;
    g_object_unref(handler);
    return found;
}

std::optional<std::vector<std::string>> XdgDesktopApplications::favoriteApps() {
    auto favorites = GSettingsReader::textList("org.gnome.shell", "favorite-apps");
    if (!favorites) return std::nullopt;
    for (std::string& id : *favorites) id = withoutEntrySuffix(std::move(id));
    return favorites;
}

}  // namespace corvane
