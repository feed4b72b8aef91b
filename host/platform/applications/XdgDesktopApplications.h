#pragma once

#include "host/platform/applications/DesktopApplications.h"

#include <QtCore/QString>

namespace corvane {

// Desktop entries from the XDG application folders as they are at each call, the folder
// handler from GIO's default applications, favourites from GNOME Shell's dash or KDE Plasma's
// task-manager launchers (the session's own desktop first, the other where it has none).
class XdgDesktopApplications final : public DesktopApplications {
public:
    // `plasmaAppletsPath`: Plasma's applets file; empty for the user's own.
    explicit XdgDesktopApplications(QString plasmaAppletsPath = {})
        : plasmaAppletsPath_(std::move(plasmaAppletsPath)) {}

    std::optional<DesktopEntry> application(std::string_view desktopId) override;
    std::optional<std::string> defaultFileManager() override;
    std::optional<std::vector<std::string>> favoriteApps() override;
    // Changes with the applications folders' modification times: an entry written in place
    // is seen once its folder changes.
    std::uint64_t changeStamp() override;

private:
    std::optional<std::vector<std::string>> gnomeFavorites();
    std::optional<std::vector<std::string>> plasmaFavorites();
    std::optional<std::string> preferredApplication(const std::string& kind);

    QString plasmaAppletsPath_;
};

}  // namespace corvane
