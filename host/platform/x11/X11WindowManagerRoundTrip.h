#pragma once

#include <xcb/xcb.h>

#include <chrono>

namespace corvane {

// A round trip through the window manager of an X display: it handles events in order, so once
// it answers a request sent now, it has handled everything that reached it before (a window it
// was asked to map, a keyboard-mapping change, for which it grabs its key bindings anew). The
// request asks the frame extents of an unmapped window of ours (_NET_REQUEST_FRAME_EXTENTS),
// which the window manager answers by setting them. Uses the given connection, from the thread
// that uses it.
class X11WindowManagerRoundTrip {
public:
    explicit X11WindowManagerRoundTrip(xcb_connection_t* xcb);
    ~X11WindowManagerRoundTrip();
    X11WindowManagerRoundTrip(const X11WindowManagerRoundTrip&) = delete;
    X11WindowManagerRoundTrip& operator=(const X11WindowManagerRoundTrip&) = delete;

    // Whether the window manager says it answers such a request (_NET_SUPPORTED); without one
    // that does, there is nothing to wait for.
    bool supported() const { return supported_; }
    // Waits until the window manager answered; false when it did not within `bound`.
    bool wait(std::chrono::milliseconds bound);

private:
    bool extentsSet();

    xcb_connection_t* xcb_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t request_ = XCB_ATOM_NONE;
    xcb_atom_t extents_ = XCB_ATOM_NONE;
    bool supported_ = false;
};

}  // namespace corvane
