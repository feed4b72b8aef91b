#pragma once

#include "host/platform/windows/WindowGrabber.h"

#include <QtCore/QObject>
#include <QtCore/QRect>

#include <functional>
#include <optional>
#include <vector>

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_manager_v1;

namespace corvane {

class WaylandDisplay;

// Screen pixels of a Wayland session through the compositor's screencopy protocol
// (zwlr_screencopy_manager_v1, wlroots compositors). Wayland tells other programs nowhere a
// window lies: a window's capture is the output it is shown on (`outputOf` tells which, else
// the first output), cropped to the window where `placeOf` finds its place (sway's IPC), else
// whole. Used on the main thread, where the display is watched.
class ScreencopyWindowGrabber final : public QObject, public WindowGrabber {
    Q_OBJECT
public:
    using OutputOf = std::function<wl_output*(std::uint32_t windowId)>;
    // A window's rectangle and that of the output it is on, in the compositor's logical
    // coordinates.
    struct WindowPlace {
        QRect window;
        QRect output;
    };
    using PlaceOf = std::function<std::optional<WindowPlace>(std::uint32_t windowId)>;

    ScreencopyWindowGrabber(WaylandDisplay& display, OutputOf outputOf = {}, PlaceOf placeOf = {});
    ~ScreencopyWindowGrabber() override;

    // Whether the compositor offers the protocol and has an output.
    bool available() const { return manager_ && shm_ && !outputs_.empty(); }
    // Whether a capture is cropped to the window, rather than the whole output.
    bool findsWindows() const { return static_cast<bool>(placeOf_); }

    std::expected<void, std::string> display() const override;
    std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) override;

private:
    void bindProtocol();
    void unbind();

    WaylandDisplay& display_;
    OutputOf outputOf_;
    PlaceOf placeOf_;
    zwlr_screencopy_manager_v1* manager_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::vector<std::pair<std::uint32_t, wl_output*>> outputs_;  // global name, output
};

}  // namespace corvane
