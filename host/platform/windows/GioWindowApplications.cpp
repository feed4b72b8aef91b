/*
 * Finds the application a window belongs to among the installed desktop entries. The window's own
 * names are first tried as entry ids, then every entry is searched for a matching StartupWMClass,
 * and if both fail the answer is made from the window's names. Each answer is remembered under the
 * window's three names, so the costly search runs once for each combination.
 */
#include "host/platform/windows/GioWindowApplications.h"

#include <gio/gdesktopappinfo.h>
#include <QtCore/QString>

namespace corvane {

namespace {

std::optional<WindowApplication> entryNamed(const std::string& id) {
    if (id.empty()) return std::nullopt;
    GDesktopAppInfo* info = g_desktop_app_info_new((id + ".desktop").c_str());
    if (!info) return std::nullopt;
    WindowApplication application{id, std::nullopt};
    if (const char* name = g_app_info_get_name(G_APP_INFO(info))) application.name = name;
    // The name belongs to the entry and has been copied by now, so the entry can be released.
    g_object_unref(info);
    return application;
}

bool sameName(const char* a, const std::string& b) {
    // A missing class or an empty name matches nothing; otherwise entries without a class would
    // match windows without one.
    return a && !b.empty() && QString::fromUtf8(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::optional<WindowApplication> entryWithWindowClass(const DesktopWindow& window) {
    std::optional<WindowApplication> found;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item && !found; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data)) continue;
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
        if (!sameName(wmClass, window.className) && !sameName(wmClass, window.classInstance)) continue;
        std::string id = g_app_info_get_id(G_APP_INFO(info)) ? g_app_info_get_id(G_APP_INFO(info)) : "";
        // Cut to the form entryNamed() gives: "org.example.Editor.desktop" becomes
        // "org.example.Editor".
        if (id.ends_with(".desktop")) id.resize(id.size() - 8);
        found = WindowApplication{id.empty() ? std::nullopt : std::optional(id), std::nullopt};
        if (const char* name = g_app_info_get_name(G_APP_INFO(info))) found->name = name;
    }
    // Frees the list and its reference to each entry, which is why the loop copies id and name and
    // ends by its condition, without returning.
    g_list_free_full(all, g_object_unref);
    return found;
}

}  // namespace

WindowApplication GioWindowApplications::applicationOf(const DesktopWindow& window) {
    const Key key{window.appId, window.classInstance, window.className};
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    std::optional<WindowApplication> application;
    // The application id goes before the instance and class names, and the first one with an entry
    // wins.
    for (const std::string& candidate : {window.appId, window.classInstance, window.className})
        if (!application) application = entryNamed(candidate);
    if (!application) application = entryWithWindowClass(window);
    if (!application) application = WindowApplication::fromWindowNames(window);
    // Fallback answers are kept too, so an entry installed later is not noticed for names already
    // looked up.
    known_.emplace(key, *application);
    return *application;
}

}  // namespace corvane
