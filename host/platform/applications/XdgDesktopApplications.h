#pragma once

#include "host/platform/applications/DesktopApplications.h"

namespace corvane {

// Desktop entries from the XDG application folders as they are at each call, the folder
// handler from GIO's default applications, favourites from GNOME's settings.
class XdgDesktopApplications final : public DesktopApplications {
public:
    std::optional<DesktopEntry> application(std::string_view desktopId) override;
    std::optional<std::string> defaultFileManager() override;
    std::optional<std::vector<std::string>> favoriteApps() override;
};

}  // namespace corvane
