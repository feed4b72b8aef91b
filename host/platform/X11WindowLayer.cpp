/*
 * Talks to the X server over its own xcb connection to describe windows and to ask the window
 * manager to change them. Connection opens the display and sets up the atoms once; its ready flag
 * gates the public methods, so after a failed start they return an empty result or false. Queries
 * wait for a reply, while requests are queued and pushed out by flushed(). A request's result
 * therefore tells that it was sent, not that the window manager carried it out.
 */
#include "host/platform/X11WindowLayer.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

constexpr std::uint32_t iconicState = 3;  // ICCCM

}  // namespace

struct X11WindowLayer::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    int screen = 0;
    bool ready = false;
    xcb_atom_t gtkApplicationId = XCB_NONE;
    xcb_atom_t wmChangeState = XCB_NONE;

    Connection() {
        // xcb_connect returns an object even when it fails, so the error is tested separately and
        // the destructor disconnects in both cases. It also stores the screen number from DISPLAY:
        // ":0.1" gives 1.
        xcb = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(xcb)) return;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(xcb, &ewmh);
        if (!xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr)) return;
        gtkApplicationId = internAtom("_GTK_APPLICATION_ID");
        wmChangeState = internAtom("WM_CHANGE_STATE");
        ready = true;
    }

    ~Connection() {
        if (ready) xcb_ewmh_connection_wipe(&ewmh);
        xcb_disconnect(xcb);
    }

    xcb_atom_t internAtom(const char* name) {
        // The 0 asks the server to create a missing atom, so XCB_NONE comes back only when the
        // request itself fails.
        auto cookie = xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(xcb, cookie, nullptr);
        if (!reply) return XCB_NONE;
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        // The length counts 32-bit units, so at most 4096 * 4 = 16384 bytes are read and a longer
        // value is cut there. A missing property, or one of another type, gives an empty string.
        auto cookie = xcb_get_property(xcb, 0, window, name, type, 0, 4096);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb, cookie, nullptr);
        if (!reply) return {};
        std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    DesktopWindow describe(xcb_window_t window) {
        DesktopWindow described;
        described.id = window;
        described.appId = property(window, gtkApplicationId, ewmh.UTF8_STRING);
        // WM_CLASS holds the instance and class names, each ended by a NUL.
        const std::string wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        // For "xterm\0XTerm\0" the split is 5: the instance is "xterm", and reading from offset 6
        // up to the next NUL gives "XTerm". Without a NUL the whole value is the instance and the
        // class stays empty.
        const auto split = wmClass.find('\0');
        described.classInstance = wmClass.substr(0, split);
        if (split != std::string::npos) described.className = std::string(wmClass.c_str() + split + 1);
        described.title = property(window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING);
        // Windows without the UTF-8 title may still set the older WM_NAME.
        if (described.title.empty()) described.title = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return described;
    }

    bool flushed() { return xcb_flush(xcb) > 0; }
};

X11WindowLayer::X11WindowLayer() : connection_(std::make_unique<Connection>()) {}

X11WindowLayer::~X11WindowLayer() = default;

std::optional<DesktopWindow> X11WindowLayer::activeWindow() {
    if (!connection_->ready) return std::nullopt;
    auto& c = *connection_;
    xcb_window_t window = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(&c.ewmh, xcb_ewmh_get_active_window(&c.ewmh, c.screen), &window, nullptr) ||
        window == XCB_NONE)
        return std::nullopt;
    return c.describe(window);
}

std::vector<DesktopWindow> X11WindowLayer::windows() {
    std::vector<DesktopWindow> windows;
    if (!connection_->ready) return windows;
    auto& c = *connection_;
    xcb_ewmh_get_windows_reply_t list;
    if (!xcb_ewmh_get_client_list_stacking_reply(&c.ewmh, xcb_ewmh_get_client_list_stacking(&c.ewmh, c.screen), &list,
                                                 nullptr))
        return windows;
    // The list points into the reply that the wipe below frees, so the ids are used before it. A
    // window that closes meanwhile stays in the result with its id and whatever texts could still
    // be read.
    for (std::uint32_t i = 0; i < list.windows_len; ++i) windows.push_back(c.describe(list.windows[i]));
    xcb_ewmh_get_windows_reply_wipe(&list);
    return windows;
}

bool X11WindowLayer::activate(std::uint32_t windowId) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    xcb_ewmh_request_change_active_window(&c.ewmh, c.screen, windowId, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    return c.flushed();
}

bool X11WindowLayer::close(std::uint32_t windowId) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    xcb_ewmh_request_close_window(&c.ewmh, c.screen, windowId, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    return c.flushed();
}

bool X11WindowLayer::minimize(std::uint32_t windowId) {
    if (!connection_->ready || connection_->wmChangeState == XCB_NONE) return false;
    auto& c = *connection_;
    // EWMH has no request for minimizing, so this is the ICCCM message, sent to the root window
    // with the event mask the window manager listens on; windowId only names the window to change.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowId;
    event.type = c.wmChangeState;
    event.data.data32[0] = iconicState;
    xcb_send_event(c.xcb, 0, c.ewmh.screens[c.screen]->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return c.flushed();
}

bool X11WindowLayer::toggleMaximized(std::uint32_t windowId) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    // Both directions travel in one message, so the window manager can handle them as a single
    // change.
    xcb_ewmh_request_change_wm_state(&c.ewmh, c.screen, windowId, XCB_EWMH_WM_STATE_TOGGLE,
                                     c.ewmh._NET_WM_STATE_MAXIMIZED_VERT, c.ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    return c.flushed();
}

bool X11WindowLayer::showingDesktop() {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    std::uint32_t showing = 0;
    if (!xcb_ewmh_get_showing_desktop_reply(&c.ewmh, xcb_ewmh_get_showing_desktop(&c.ewmh, c.screen), &showing,
                                            nullptr))
        return false;
    return showing != 0;
}

bool X11WindowLayer::setShowingDesktop(bool showing) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    xcb_ewmh_request_change_showing_desktop(&c.ewmh, c.screen, showing ? 1 : 0);
    return c.flushed();
}

}  // namespace corvane
