/*
 * Creates and maps a bare window over a private XCB connection, then lets the title change until
 * destruction. A window id of 0 marks a failed connection, and the later calls check it before
 * naming the window in a request. Requests are flushed but not confirmed, so the window may not be
 * mapped yet when the constructor returns.
 */
#include "tests/host/support/X11TestWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace corvane::host_test {

X11TestWindow::X11TestWindow(const std::string& display, const std::string& instance, const std::string& className,
                             const std::string& title, std::uint16_t width, std::uint16_t height) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    // XCB returns a connection object even on failure, so the destructor can disconnect it either
    // way.
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // WM_CLASS: the instance and class names, each ended by a NUL.
    const std::string wmClass = instance + '\0' + className + '\0';
    // Format 8 makes the length a byte count: instance "a" and class "B" give 4 bytes, both NULs
    // included.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    setTitle(title);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
}

X11TestWindow::~X11TestWindow() {
    if (window_) xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

void X11TestWindow::setTitle(const std::string& title) {
    if (!window_) return;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_flush(connection_);
}

std::uint32_t X11TestWindow::atom(const char* name) {
    // Passing 0 for only_if_exists creates the atom when the server lacks it. Waiting for the
    // reply costs a round trip.
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

}  // namespace corvane::host_test
