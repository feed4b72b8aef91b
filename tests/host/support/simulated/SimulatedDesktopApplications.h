#pragma once

#include "host/platform/applications/DesktopApplications.h"

#include <map>

namespace corvane {

// Installed applications, the folder handler and GNOME's favourites as the test sets them;
// by default nothing is installed, no handler is set and GNOME's settings are absent.
class SimulatedDesktopApplications final : public DesktopApplications {
public:
    std::optional<DesktopEntry> application(std::string_view desktopId) override;
    std::optional<std::string> defaultFileManager() override { return fileManager_; }
    std::optional<std::vector<std::string>> favoriteApps() override { return favorites_; }
    std::uint64_t changeStamp() override { return installs_; }

    void install(DesktopEntry entry) {
        entries_[entry.id] = std::move(entry);
        ++installs_;
    }
    void setDefaultFileManager(std::optional<std::string> id) { fileManager_ = std::move(id); }
    void setFavoriteApps(std::optional<std::vector<std::string>> ids) { favorites_ = std::move(ids); }

private:
    std::map<std::string, DesktopEntry, std::less<>> entries_;
    std::optional<std::string> fileManager_;
    std::optional<std::vector<std::string>> favorites_;
    std::uint64_t installs_ = 0;
};

}  // namespace corvane
