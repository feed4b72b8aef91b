#pragma once

#include "host/platform/WindowGrabber.h"

namespace corvane {

// Window pixels through QScreen::grabWindow on the X display the application runs on (needs
// a GUI application on the xcb platform).
class QtWindowGrabber final : public WindowGrabber {
public:
    std::expected<void, std::string> display() const override;
    std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) override;
};

}  // namespace corvane
