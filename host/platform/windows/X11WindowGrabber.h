#pragma once

#include "host/platform/windows/WindowGrabber.h"

#include <memory>

namespace corvane {

// Window pixels on the X display the application runs on (a GUI application on the xcb
// platform). A window that lies wholly on the screen is read straight into memory shared with
// the X server (MIT-SHM), which saves copying its pixels through the connection; any other
// window, or a display without shared memory, is read through QScreen::grabWindow.
class X11WindowGrabber final : public WindowGrabber {
public:
    X11WindowGrabber();
    ~X11WindowGrabber() override;

    std::expected<void, std::string> display() const override;
    std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) override;

private:
    struct SharedMemory;
    std::unique_ptr<SharedMemory> shared_;
};

}  // namespace corvane
