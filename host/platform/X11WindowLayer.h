#pragma once

#include "host/platform/WindowLayer.h"

#include <memory>

namespace corvane {

// The window layer over the X display named by DISPLAY, through the window manager's EWMH
// properties and requests. Without a display or window manager it lists nothing and every
// request fails.
class X11WindowLayer final : public WindowLayer {
public:
    X11WindowLayer();
    ~X11WindowLayer() override;

    std::optional<DesktopWindow> activeWindow() override;
    std::vector<DesktopWindow> windows() override;
    bool activate(std::uint32_t windowId) override;
    bool close(std::uint32_t windowId) override;
    bool minimize(std::uint32_t windowId) override;
    bool toggleMaximized(std::uint32_t windowId) override;
    bool showingDesktop() override;
    bool setShowingDesktop(bool showing) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace corvane
