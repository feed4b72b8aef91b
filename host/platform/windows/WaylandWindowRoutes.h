#pragma once

#include "host/platform/windows/WindowLayer.h"

namespace corvane {

class ForeignToplevelWindowLayer;
class KWinScriptWindowLayer;

// The windows of a Wayland session by the route the compositor offers at the moment of the
// call: the foreign toplevel protocol where it is offered (wlroots compositors such as sway),
// else KWin's scripting (KDE Plasma). With neither, the lists are empty and every request
// fails.
class WaylandWindowRoutes final : public WindowLayer {
public:
    WaylandWindowRoutes(ForeignToplevelWindowLayer& toplevels, KWinScriptWindowLayer& kwin)
        : toplevels_(toplevels), kwin_(kwin) {}

    std::optional<DesktopWindow> activeWindow() override { return current().activeWindow(); }
    std::vector<DesktopWindow> windows() override { return current().windows(); }
    std::optional<WindowDetails> details(std::uint32_t windowId) override { return current().details(windowId); }
    bool activate(std::uint32_t windowId) override { return current().activate(windowId); }
    bool close(std::uint32_t windowId) override { return current().close(windowId); }
    bool minimize(std::uint32_t windowId) override { return current().minimize(windowId); }
    bool toggleMaximized(std::uint32_t windowId) override { return current().toggleMaximized(windowId); }
    bool showingDesktop() override { return current().showingDesktop(); }
    bool setShowingDesktop(bool showing) override { return current().setShowingDesktop(showing); }
    std::string showingDesktopUnavailable() override { return current().showingDesktopUnavailable(); }
    DesktopList desktops() override { return current().desktops(); }
    bool switchToDesktop(std::uint32_t index) override { return current().switchToDesktop(index); }
    // Hears both routes.
    [[nodiscard]] std::unique_ptr<Observation> observe(std::function<void(WindowLayerChange)> observer) override;

private:
    WindowLayer& current() const;

    ForeignToplevelWindowLayer& toplevels_;
    KWinScriptWindowLayer& kwin_;
};

}  // namespace corvane
