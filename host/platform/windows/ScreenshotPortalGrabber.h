#pragma once

#include "host/platform/windows/WindowGrabber.h"

#include <QtDBus/QDBusConnection>

namespace corvane {

// The screen of a Wayland session through the Screenshot portal of xdg-desktop-portal (GNOME
// and KDE Plasma implement it; the desktop may ask the user the first time). The portal takes
// the whole screen: that is a window's capture. The portal's picture file is removed once
// read. Used from the main thread.
class ScreenshotPortalGrabber final : public WindowGrabber {
public:
    // How long the user may take to allow the screenshot.
    static constexpr std::chrono::seconds approvalTimeLimit{60};

    explicit ScreenshotPortalGrabber(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Whether the portal is on the session bus.
    std::expected<void, std::string> display() const override;
    // The portal answers only later: grab() says so, capture() waits.
    std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) override;
    QCoro::Task<std::expected<GrabbedWindow, std::string>> capture(std::uint32_t windowId) override;

private:
    QDBusConnection bus_;
};

}  // namespace corvane
