#pragma once

#include "host/platform/icons/ApplicationIcons.h"

#include <map>
#include <vector>

namespace corvane {

// A catalogue of applications and their icons that tests fill; it records every lookup.
class SimulatedApplicationIcons final : public ApplicationIcons {
public:
    void install(const std::string& desktopId, QImage icon) { icons_.insert_or_assign(desktopId, std::move(icon)); }
    void uninstall(const std::string& desktopId) { icons_.erase(desktopId); }

    std::optional<QImage> applicationIcon(const std::string& desktopId, int) const override {
        lookups_.push_back(desktopId);
        const auto found = icons_.find(desktopId);
        if (found == icons_.end()) return std::nullopt;
        return found->second;
    }

    const std::vector<std::string>& lookups() const { return lookups_; }

private:
    std::map<std::string, QImage> icons_;
    mutable std::vector<std::string> lookups_;
};

}  // namespace corvane
