#pragma once

#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QString>

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Which open windows belong to an application known by its desktop entry.
namespace corvane::ApplicationWindows {

// The names a window of the application may carry as its application id or class: the
// desktop-entry id (without ".desktop"), the id's last dot-separated part, the entry's
// StartupWMClass and the file name of its program. Empty parts are left out.
std::vector<std::string> namesOf(std::string_view desktopId, std::string_view startupWMClass,
                                 std::string_view executable);

// Whether the window's application id, class name or instance name equals one of the names,
// compared without regard to case.
bool belongsTo(const DesktopWindow& window, const std::vector<std::string>& names);

// The names a set of open windows carry, to test many applications against at once.
class OpenWindowNames {
public:
    explicit OpenWindowNames(const std::vector<DesktopWindow>& windows);
    // Whether any of the windows belongs to an application with these names.
    bool containsAnyOf(const std::vector<std::string>& names) const;

private:
    std::set<QString> names_;
};

}  // namespace corvane::ApplicationWindows
