#pragma once

#include "host/platform/base/ObserverList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Where a window sits on the screen, in root-window coordinates: its own area, without the
// window manager's decorations (what the application itself knows as its bounds).
struct WindowFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowFrame&) const = default;
};

// What a window is for, after the window manager's type hint; a window without one is normal.
enum class WindowType { normal, dialog, utility, toolbar, menu, splash, dock, desktop, other };

// The window manager's state of a window.
struct WindowState {
    bool hidden = false;     // minimised, or otherwise not shown on its desktop
    bool maximized = false;  // in both directions
    bool fullscreen = false;
    bool skipTaskbar = false;
    bool modal = false;

    bool operator==(const WindowState&) const = default;
};

// A top-level window of the desktop as the window manager lists it.
struct DesktopWindow {
    // Shown on every desktop.
    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    std::uint32_t id = 0;
    // The application id the window names itself with (GTK's application id), or empty.
    std::string appId{};
    // The two parts of the window's class hint: instance name and class name.
    std::string classInstance{};
    std::string className{};
    std::string title{};
    WindowFrame frame{};
    WindowType type = WindowType::normal;
    WindowState state{};
    // The desktop index (from 0) it is on, allDesktops, or absent when the window manager
    // has not placed it.
    std::optional<std::uint32_t> desktop{};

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

// The window manager's desktops (workspaces).
struct DesktopList {
    std::uint32_t count = 0;
    // Index from 0; absent when the window manager names none.
    std::optional<std::uint32_t> current{};
    // The names the window manager keeps, by index; may be shorter than `count`.
    std::vector<std::string> names{};

    bool operator==(const DesktopList&) const = default;
};

// A change the window manager announces on the root window.
enum class WindowLayerChange {
    activeWindow,
    windowList,
    currentDesktop,
    // The number or the names of the desktops.
    desktopList,
};

// The desktop's windows and desktops through the window manager (EWMH on X11). Used from the
// main thread, where observers are called too; the effect of a request may reach them before
// the request returns.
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
    // Why the desktop cannot be shown here (no display, no window manager, or one that does not
    // offer it), as a sentence for the user; empty when it can.
    virtual std::string showingDesktopUnavailable() { return {}; }

    // The desktops; a count of 0 when there is no window manager that keeps any.
    virtual DesktopList desktops() = 0;
    // Asks the window manager to show the desktop with that index (from 0). True when the
    // request went out; the change itself arrives as a currentDesktop change.
    virtual bool switchToDesktop(std::uint32_t index) = 0;

    [[nodiscard]] virtual std::unique_ptr<Observation> observe(std::function<void(WindowLayerChange)> observer) = 0;
};

}  // namespace corvane
