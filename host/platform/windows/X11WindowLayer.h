#pragma once

#include "host/platform/windows/WindowLayer.h"

#include <memory>
#include <string>

namespace corvane {

// The window layer over an X display, through the window manager's EWMH properties and
// requests. Without a display or window manager it lists nothing and every request fails.
// Changes are read from the root window's property events once something observes them.
class X11WindowLayer final : public WindowLayer {
public:
    // The display named by DISPLAY.
    X11WindowLayer();
    // The display with that name (such as ":5").
    explicit X11WindowLayer(const std::string& displayName);
    ~X11WindowLayer() override;

    std::optional<DesktopWindow> activeWindow() override;
    std::vector<DesktopWindow> windows() override;
    std::optional<WindowDetails> details(std::uint32_t windowId) override;
    bool activate(std::uint32_t windowId) override;
    bool close(std::uint32_t windowId) override;
    bool minimize(std::uint32_t windowId) override;
    bool toggleMaximized(std::uint32_t windowId) override;
    bool showingDesktop() override;
    bool setShowingDesktop(bool showing) override;
    std::string showingDesktopUnavailable() override;
    DesktopList desktops() override;
    bool switchToDesktop(std::uint32_t index) override;
    std::unique_ptr<Observation> observe(std::function<void(WindowLayerChange)> observer) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace corvane
