#pragma once

#include "host/platform/applications/ApplicationLauncher.h"

#include <map>
#include <set>
#include <vector>

namespace corvane {

// Applications the test installs; every launch is recorded by id.
class SimulatedApplicationLauncher final : public ApplicationLauncher {
public:
    QCoro::Task<std::expected<void, LaunchFailure>> launch(std::string desktopId) override;

    void install(const std::string& desktopId) { installed_.insert(desktopId); }
    // Launching the installed application fails with the description.
    void failLaunch(const std::string& desktopId, std::string description) {
        failures_[desktopId] = std::move(description);
    }

    const std::vector<std::string>& launched() const { return launched_; }

private:
    std::set<std::string> installed_;
    std::map<std::string, std::string> failures_;
    std::vector<std::string> launched_;
};

}  // namespace corvane
