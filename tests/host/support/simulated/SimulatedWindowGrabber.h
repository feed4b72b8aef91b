#pragma once

#include "host/platform/windows/WindowGrabber.h"

#include <map>
#include <vector>

namespace corvane {

// Window pixels set by the test; every grab is recorded by window id.
class SimulatedWindowGrabber final : public WindowGrabber {
public:
    std::expected<void, std::string> display() const override;
    std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) override;

    // Without a display nothing can be grabbed.
    void setDisplay(bool available) { display_ = available; }
    // What grabbing the window gives; a window without pixels fails to be grabbed.
    void setPixels(std::uint32_t windowId, GrabbedWindow pixels) { pixels_[windowId] = std::move(pixels); }

    const std::vector<std::uint32_t>& grabs() const { return grabs_; }

private:
    bool display_ = true;
    std::map<std::uint32_t, GrabbedWindow> pixels_;
    std::vector<std::uint32_t> grabs_;
};

}  // namespace corvane
