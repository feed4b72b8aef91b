#pragma once

// Stand-ins for the desktop services that supply the live sections (the Dock, browser tabs,
// VS Code windows, Spaces), fed with data by tests. The two asynchronous listings can be held
// open so a test decides when they finish. Until the desktop services exist, the app runs on
// them with no data.

#include "host/config/BrowserTabListing.h"
#include "host/config/DockAppLoading.h"
#include "host/config/SpaceListing.h"
#include "host/config/VSCodeWindowListing.h"

#include <coroutine>
#include <cstddef>
#include <vector>

namespace corvane {

// Loads a test can hold open: while held, a load waits until it is released, then answers with
// the data as it stands at that moment.
class HeldLoads {
public:
    void hold() { held_ = true; }
    // Finishes the oldest waiting load and keeps holding the others and later ones.
    void releaseOldest();
    // Finishes every waiting load, oldest first; later loads finish at once.
    void release();
    std::size_t waiting() const { return waiting_.size(); }

    // Awaited by each load.
    auto turn() {
        struct Awaiter {
            HeldLoads& loads;
            bool await_ready() const noexcept { return !loads.held_; }
            void await_suspend(std::coroutine_handle<> load) { loads.waiting_.push_back(load); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool held_ = false;
    std::vector<std::coroutine_handle<>> waiting_;
};

class SimulatedDockApps final : public DockAppLoading {
public:
    // What the next load reads.
    void setApps(std::vector<DockApp> apps) { dock_ = std::move(apps); }
    void loadDockApps() override {
        ++loads_;
        apps_ = dock_;
    }
    const std::vector<DockApp>& dockApps() const override { return apps_; }
    int loads() const { return loads_; }

private:
    std::vector<DockApp> dock_;
    std::vector<DockApp> apps_;
    int loads_ = 0;
};

class SimulatedBrowserTabs final : public BrowserTabListing {
public:
    void setResult(BrowserTabResult result) { result_ = std::move(result); }
    QCoro::Task<BrowserTabResult> getBrowserTabs() override;
    HeldLoads& held() { return held_; }
    int loads() const { return loads_; }

private:
    BrowserTabResult result_;
    HeldLoads held_;
    int loads_ = 0;
};

class SimulatedVSCodeWindows final : public VSCodeWindowListing {
public:
    void setWindows(std::vector<VSCodeWindow> windows) { windows_ = std::move(windows); }
    QCoro::Task<std::vector<VSCodeWindow>> getVSCodeWindows() override;
    HeldLoads& held() { return held_; }
    int loads() const { return loads_; }

private:
    std::vector<VSCodeWindow> windows_;
    HeldLoads held_;
    int loads_ = 0;
};

// Labels its Spaces from the block it is asked with, as the desktop service does.
class SimulatedSpaces final : public SpaceListing {
public:
    // The desktop's Spaces; their labels are replaced on every listing.
    void setSpaces(std::vector<MacSpace> spaces) { spaces_ = std::move(spaces); }
    void updateConfig(std::optional<SpacesConfig> config) override { config_ = std::move(config); }
    std::vector<MacSpace> getSpaces(const std::optional<SpacesConfig>& config) override;
    // The block last handed over.
    const std::optional<SpacesConfig>& config() const { return config_; }
    int loads() const { return loads_; }

private:
    std::vector<MacSpace> spaces_;
    std::optional<SpacesConfig> config_;
    int loads_ = 0;
};

}  // namespace corvane
