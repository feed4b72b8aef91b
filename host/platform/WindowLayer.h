#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A top-level window of the desktop as the window manager lists it.
struct DesktopWindow {
    std::uint32_t id = 0;
    // The application id the window names itself with (GTK's application id), or empty.
    std::string appId{};
    // The two parts of the window's class hint: instance name and class name.
    std::string classInstance{};
    std::string className{};
    std::string title{};

    bool operator==(const DesktopWindow&) const = default;
};

// How a window stands on the screen, beyond its names: what capturing it needs.
struct WindowDetails {
    // The process that made the window, as the X server knows it; absent when it cannot tell.
    std::optional<std::int64_t> processId{};
    // The window's own size in device pixels, without the window manager's frame.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Shown: mapped, and so is everything around it (not when minimized or on another desktop).
    bool mapped = false;
    // Of the normal type: not a dialog, menu, toolbar, utility, splash, dock or desktop window.
    bool normalType = false;
    // Hidden by the window manager.
    bool hidden = false;

    // A window the user works in: shown, normal and not hidden.
    bool isStandard() const { return mapped && normalType && !hidden; }

    bool operator==(const WindowDetails&) const = default;
};

// The desktop's windows through the window manager (EWMH on X11). Used from the main thread.
class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // The window that has the focus, absent when there is none or no window manager.
    virtual std::optional<DesktopWindow> activeWindow() = 0;
    // Every managed window, bottom to top in stacking order.
    virtual std::vector<DesktopWindow> windows() = 0;
    // The window's process, size and standing; absent when the window is gone or there is no
    // display.
    virtual std::optional<WindowDetails> details(std::uint32_t windowId) = 0;
    // Brings a window to the front and gives it the focus (switching desktops if needed).
    virtual bool activate(std::uint32_t windowId) = 0;

    // Window operations the system actions use.
    virtual bool close(std::uint32_t windowId) = 0;
    virtual bool minimize(std::uint32_t windowId) = 0;
    virtual bool toggleMaximized(std::uint32_t windowId) = 0;
    // Whether the desktop is being shown with every window hidden, and setting it.
    virtual bool showingDesktop() = 0;
    virtual bool setShowingDesktop(bool showing) = 0;
};

}  // namespace corvane
