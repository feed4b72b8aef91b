/*
 * Waits until the window manager has worked through the messages sent to it before. It asks for
 * the frame extents of a hidden window of its own and polls until the answer appears as a property
 * on that window. The constructor creates the window only if the window manager lists the request
 * as supported; without that, wait returns true at once.
 */
#include "host/platform/x11/X11WindowManagerRoundTrip.h"

#include "host/platform/x11/X11Requests.h"

#include <algorithm>
#include <thread>

namespace corvane {

X11WindowManagerRoundTrip::X11WindowManagerRoundTrip(xcb_connection_t* xcb) : xcb_(xcb) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
    root_ = screen->root;
    request_ = X11Requests::internAtom(xcb_, "_NET_REQUEST_FRAME_EXTENTS");
    extents_ = X11Requests::internAtom(xcb_, "_NET_FRAME_EXTENTS");
    const xcb_atom_t supportedAtom = X11Requests::internAtom(xcb_, "_NET_SUPPORTED");
    const X11Requests::Reply<xcb_get_property_reply_t> supported(
        xcb_get_property_reply(xcb_, xcb_get_property(xcb_, 0, root_, supportedAtom, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (supported && supported->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
        // The length is in bytes: 240 bytes hold 60 atoms of 4 bytes.
        const int count = xcb_get_property_value_length(supported.get()) / static_cast<int>(sizeof(xcb_atom_t));
        supported_ = request_ != XCB_ATOM_NONE && std::find(atoms, atoms + count, request_) != atoms + count;
    }
    if (!supported_) return;
    window_ = xcb_generate_id(xcb_);
    xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
}

X11WindowManagerRoundTrip::~X11WindowManagerRoundTrip() {
    // No window exists when the request is unsupported, so there may be nothing to destroy.
    if (window_ != XCB_NONE) xcb_destroy_window(xcb_, window_);
    xcb_flush(xcb_);
}

bool X11WindowManagerRoundTrip::wait(std::chrono::milliseconds bound) {
    if (!supported_) return true;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Removes the answer of an earlier wait, which would otherwise end this one before the window
    // manager has replied.
    xcb_delete_property(xcb_, window_, extents_);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = request_;
    // Window managers select for these two masks on the root window, and so receive the message
    // there.
    xcb_send_event(xcb_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(xcb_);
    while (!extentsSet()) {
        // The property is read before the deadline is checked, so even a bound of 0 looks once. A
        // broken connection ends the wait early, since no answer can come.
        if (std::chrono::steady_clock::now() >= deadline || xcb_connection_has_error(xcb_)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    return true;
}

bool X11WindowManagerRoundTrip::extentsSet() {
    const X11Requests::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(xcb_, xcb_get_property(xcb_, 0, window_, extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // A missing property is still a successful reply, with type none; only the type tells whether
    // the answer has arrived.
    return reply && reply->type != XCB_ATOM_NONE;
}

}  // namespace corvane
