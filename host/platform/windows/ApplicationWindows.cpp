/*
 * Matches desktop entries to open windows by name: namesOf lists the names an application may go
 * by, and OpenWindowNames gathers the names the windows carry and looks for one in common. Both
 * sides go through the same case folding before they are compared.
 */
#include "host/platform/windows/ApplicationWindows.h"

namespace corvane::ApplicationWindows {

std::vector<std::string> namesOf(std::string_view desktopId, std::string_view startupWMClass,
                                 std::string_view executable) {
    if (desktopId.ends_with(".desktop")) desktopId.remove_suffix(8);
    // Searched once the suffix is gone, so "org.example.Editor.desktop" gives "org.example.Editor"
    // and "Editor", not "desktop". An id without a dot is listed twice.
    const std::size_t lastDot = desktopId.rfind('.');
    std::vector<std::string> names;
    for (const std::string_view name :
         {desktopId, lastDot == std::string_view::npos ? desktopId : desktopId.substr(lastDot + 1), startupWMClass,
          executable}) {
        if (!name.empty()) names.emplace_back(name);
    }
    return names;
}

namespace {

QString folded(const std::string& name) { return QString::fromStdString(name).toCaseFolded(); }

}  // namespace

bool belongsTo(const DesktopWindow& window, const std::vector<std::string>& names) {
    return OpenWindowNames({window}).containsAnyOf(names);
}

OpenWindowNames::OpenWindowNames(const std::vector<DesktopWindow>& windows) {
    for (const DesktopWindow& window : windows) {
        for (const std::string* name : {&window.appId, &window.className, &window.classInstance}) {
            // An empty name must stay out, as windows often leave one of the three unset.
            if (!name->empty()) names_.insert(folded(*name));
        }
    }
}

bool OpenWindowNames::containsAnyOf(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (!name.empty() && names_.contains(folded(name))) return true;
    }
    return false;
}

}  // namespace corvane::ApplicationWindows
