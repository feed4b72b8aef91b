#pragma once

#include "host/platform/applications/DesktopApplications.h"
#include "host/platform/icons/DesktopIcons.h"

namespace corvane {

// The icon of an application known by its desktop-entry id (a launch button's or a Dock
// item's bundle id): the icon its entry names, drawn at 48 × 48, as base64 of a PNG.
class ApplicationIconLookup {
public:
    enum class Failure {
        // No application is installed under the id.
        noApplication,
        // The entry names no icon that could be found and drawn.
        noIcon,
    };

    ApplicationIconLookup(DesktopApplications& applications, DesktopIcons& icons)
        : applications_(applications), icons_(icons) {}

    std::expected<std::string, Failure> fetchAppIcon(std::string_view desktopId);
    // The same for an entry already at hand.
    std::expected<std::string, Failure> iconOf(const DesktopEntry& entry);

private:
    DesktopApplications& applications_;
    DesktopIcons& icons_;
};

}  // namespace corvane
