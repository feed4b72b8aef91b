#pragma once

#include "host/platform/windows/AutomationChecker.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"

namespace corvane {

// In a Wayland session: whether the compositor lets the host see and drive the windows
// (the foreign toplevel protocol of wlroots compositors).
class ForeignToplevelAutomationChecker final : public AutomationChecker {
public:
    explicit ForeignToplevelAutomationChecker(const ForeignToplevelWindowLayer& windows) : windows_(windows) {}

    QCoro::Task<bool> checkSystemEventsPermission() override { co_return windows_.available(); }
    std::string route() const override { return "Wayland window list (foreign toplevel)"; }
    std::string missingRoute() const override {
        return "This Wayland compositor lets no other program see or switch its windows (it offers no "
               "zwlr_foreign_toplevel_management_v1), so the front application, the window lists and the "
               "workspaces stay empty and switching windows fails.";
    }

private:
    const ForeignToplevelWindowLayer& windows_;
};

}  // namespace corvane
