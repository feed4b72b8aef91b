#pragma once

#include "host/platform/windows/AutomationChecker.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/KWinScriptWindowLayer.h"

namespace corvane {

// In a Wayland session: whether the compositor lets the host see and drive the windows, and
// by which route (the foreign toplevel protocol of wlroots compositors, or KWin's scripting).
class WaylandAutomationChecker final : public AutomationChecker {
public:
    WaylandAutomationChecker(const ForeignToplevelWindowLayer& toplevels, const KWinScriptWindowLayer& kwin)
        : toplevels_(toplevels), kwin_(kwin) {}

    QCoro::Task<bool> checkSystemEventsPermission() override { co_return toplevels_.available() || kwin_.available(); }
    std::string route() const override {
        if (toplevels_.available()) return "Wayland window list (foreign toplevel)";
        if (kwin_.available()) return "KWin scripting (D-Bus)";
        return {};
    }
    std::string missingRoute() const override {
        return "This Wayland compositor lets no other program see or switch its windows (it offers no "
               "zwlr_foreign_toplevel_management_v1, and no KWin runs scripts on the session bus), so the front "
               "application, the window lists and the workspaces stay empty and switching windows fails.";
    }

private:
    const ForeignToplevelWindowLayer& toplevels_;
    const KWinScriptWindowLayer& kwin_;
};

}  // namespace corvane
