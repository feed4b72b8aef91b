#include "tests/host/support/WindowManagerCatchUp.h"

#include "host/platform/x11/X11WindowManagerRoundTrip.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace corvane::host_test {

namespace {

xcb_atom_t internedAtom(xcb_connection_t* xcb, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Whether the window manager lists the window among those it manages.
bool managed(xcb_connection_t* xcb, xcb_window_t root, xcb_atom_t clientList, xcb_window_t window) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!reply) return false;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_window_t));
    const bool listed = std::find(windows, windows + count, window) != windows + count;
    std::free(reply);
    return listed;
}

template <class Condition>
bool pollUntil(Condition condition, std::chrono::steady_clock::time_point deadline) {
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return true;
}

}  // namespace

bool waitForWindowManager(const std::string& display, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    xcb_connection_t* xcb = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    const xcb_atom_t clientList = internedAtom(xcb, "_NET_CLIENT_LIST");
    // Openbox names itself before its event loop runs, and never manages a window mapped in
    // between: a window it has not managed after a while is followed by another. Each waits
    // twice as long as the one before, as a busy window manager may take long to manage any.
    // One that comes up after its successor is destroyed is gone before the successor is managed.
    bool caughtUp = false;
    xcb_window_t window = 0;
    for (std::chrono::milliseconds attempt{1000}; !caughtUp && std::chrono::steady_clock::now() < deadline;
         attempt *= 2) {
        window = xcb_generate_id(xcb);
        xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(xcb, window);
        xcb_flush(xcb);
        caughtUp = pollUntil([&] { return managed(xcb, screen->root, clientList, window); },
                             std::min(deadline, std::chrono::steady_clock::now() + attempt));
        xcb_destroy_window(xcb, window);
        xcb_flush(xcb);
    }
    // The server hands the window's id to the next client: the window manager must have let
    // this window go first, or it takes that client's first window for this one.
    const bool letGo = caughtUp && pollUntil([&] { return !managed(xcb, screen->root, clientList, window); },
                                             std::chrono::steady_clock::now() + bound);
    xcb_disconnect(xcb);
    return letGo;
}

bool windowManagerRoundTrip(std::chrono::milliseconds bound) {
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    bool answered = false;
    if (!xcb_connection_has_error(xcb)) {
        X11WindowManagerRoundTrip roundTrip(xcb);
        answered = roundTrip.supported() && roundTrip.wait(bound);
    }
    xcb_disconnect(xcb);
    return answered;
}

}  // namespace corvane::host_test
