#pragma once

#include "host/platform/windows/ScreencopyWindowGrabber.h"
#include "host/platform/windows/ScreenshotPortalGrabber.h"

namespace corvane {

// The screen of a Wayland session by the route the compositor offers at the moment of the
// capture: its screencopy protocol, which asks no one, else the Screenshot portal.
class WaylandScreenRoutes final : public WindowGrabber {
public:
    WaylandScreenRoutes(ScreencopyWindowGrabber& screencopy, ScreenshotPortalGrabber& portal)
        : screencopy_(screencopy), portal_(portal) {}

    std::expected<void, std::string> display() const override {
        if (screencopy_.available()) return {};
        if (auto portal = portal_.display(); portal) return {};
        return std::unexpected(
            "This Wayland compositor offers no screen capture to other programs (neither "
            "zwlr_screencopy_manager_v1 nor the Screenshot portal of xdg-desktop-portal)");
    }
    std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) override {
        return screencopy_.available() ? screencopy_.grab(windowId) : portal_.grab(windowId);
    }
    QCoro::Task<std::expected<GrabbedWindow, std::string>> capture(std::uint32_t windowId) override {
        if (screencopy_.available()) co_return screencopy_.grab(windowId);
        co_return co_await portal_.capture(windowId);
    }

private:
    ScreencopyWindowGrabber& screencopy_;
    ScreenshotPortalGrabber& portal_;
};

}  // namespace corvane
