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

// The desktop's windows through the window manager (EWMH on X11). Used from the main thread.
class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // The window that has the focus, absent when there is none or no window manager.
    virtual std::optional<DesktopWindow> activeWindow() = 0;
    // Every managed window, bottom to top in stacking order.
    virtual std::vector<DesktopWindow> windows() = 0;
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
