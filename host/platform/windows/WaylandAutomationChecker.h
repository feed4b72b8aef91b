#pragma once

#include "host/platform/windows/AutomationChecker.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/KWinScriptWindowLayer.h"

#include <functional>
#include <string>

namespace corvane {

// In a Wayland session: whether the compositor lets the host see and drive the windows, and
// by which route (the foreign toplevel protocol of wlroots compositors, or KWin's scripting).
class WaylandAutomationChecker final : public AutomationChecker {
public:
    // `screenNote`: what a screen capture holds (the front window or the whole output), told
    // beside the route; empty for nothing to tell.
    WaylandAutomationChecker(const ForeignToplevelWindowLayer& toplevels, const KWinScriptWindowLayer& kwin,
                             std::function<std::string()> screenNote = {})
        : toplevels_(toplevels), kwin_(kwin), screenNote_(std::move(screenNote)) {}

    QCoro::Task<bool> checkSystemEventsPermission() override { co_return toplevels_.available() || kwin_.available(); }
    std::string route() const override {
        std::string route;
        if (toplevels_.available()) route = "Wayland window list (foreign toplevel)";
        else if (kwin_.available()) route = "KWin scripting (D-Bus)";
        else return {};
        const std::string note = screenNote_ ? screenNote_() : std::string();
        return note.empty() ? route : route + "; " + note;
    }
    std::string missingRoute() const override {
        return "This Wayland compositor lets no other program see or switch its windows (it offers no "
               "zwlr_foreign_toplevel_management_v1, and no KWin runs scripts on the session bus), so the front "
               "application, the window lists and the workspaces stay empty and switching windows fails.";
    }

private:
    const ForeignToplevelWindowLayer& toplevels_;
    const KWinScriptWindowLayer& kwin_;
    std::function<std::string()> screenNote_;
};

}  // namespace corvane
