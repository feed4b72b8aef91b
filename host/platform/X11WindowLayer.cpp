#include "host/platform/X11WindowLayer.h"

#include "host/platform/X11ClientProcess.h"
#include "host/platform/X11Requests.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace corvane {

namespace {

constexpr std::uint32_t iconicState = 3;  // ICCCM

using X11Requests::Reply;

std::span<const xcb_atom_t> atomsOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return {};
    return {static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(xcb_atom_t)};
}

}  // namespace

struct X11WindowLayer::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    int screen = 0;
    bool ready = false;
    xcb_atom_t gtkApplicationId = XCB_NONE;
    xcb_atom_t wmChangeState = XCB_NONE;
    std::optional<X11ClientProcess> processes;

    Connection() {
        xcb = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(xcb)) return;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(xcb, &ewmh);
        if (!xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr)) return;
        gtkApplicationId = internAtom("_GTK_APPLICATION_ID");
        wmChangeState = internAtom("WM_CHANGE_STATE");
        processes.emplace(xcb);
        ready = true;
    }

    ~Connection() {
        if (ready) xcb_ewmh_connection_wipe(&ewmh);
        xcb_disconnect(xcb);
    }

    xcb_atom_t internAtom(const char* name) { return X11Requests::internAtom(xcb, name); }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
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
        const auto split = wmClass.find('\0');
        described.classInstance = wmClass.substr(0, split);
        if (split != std::string::npos) described.className = std::string(wmClass.c_str() + split + 1);
        described.title = property(window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING);
        if (described.title.empty()) described.title = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return described;
    }

    bool flushed() { return xcb_flush(xcb) > 0; }

    // The window manager honours the first type of the list it knows; a window without one
    // is normal unless it is transient for another (a dialog).
    bool isNormalType(std::span<const xcb_atom_t> types, bool transient) const {
        const xcb_atom_t otherTypes[] = {
            ewmh._NET_WM_WINDOW_TYPE_DESKTOP, ewmh._NET_WM_WINDOW_TYPE_DOCK, ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,
            ewmh._NET_WM_WINDOW_TYPE_MENU, ewmh._NET_WM_WINDOW_TYPE_UTILITY, ewmh._NET_WM_WINDOW_TYPE_SPLASH,
            ewmh._NET_WM_WINDOW_TYPE_DIALOG, ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
            ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, ewmh._NET_WM_WINDOW_TYPE_TOOLTIP,
            ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, ewmh._NET_WM_WINDOW_TYPE_COMBO, ewmh._NET_WM_WINDOW_TYPE_DND,
        };
        for (const xcb_atom_t type : types) {
            if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL) return true;
            if (std::ranges::find(otherTypes, type) != std::end(otherTypes)) return false;
        }
        return !transient;
    }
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
    for (std::uint32_t i = 0; i < list.windows_len; ++i) windows.push_back(c.describe(list.windows[i]));
    xcb_ewmh_get_windows_reply_wipe(&list);
    return windows;
}

std::optional<WindowDetails> X11WindowLayer::details(std::uint32_t windowId) {
    if (!connection_->ready) return std::nullopt;
    auto& c = *connection_;
    // Every question goes out before the first answer is awaited.
    const auto attributesAsked = xcb_get_window_attributes(c.xcb, windowId);
    const auto geometryAsked = xcb_get_geometry(c.xcb, windowId);
    const auto typesAsked = xcb_get_property(c.xcb, 0, windowId, c.ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 64);
    const auto statesAsked = xcb_get_property(c.xcb, 0, windowId, c.ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
    const auto transientAsked =
        xcb_get_property(c.xcb, 0, windowId, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    const auto processAsked = c.processes->ask(windowId);

    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c.xcb, attributesAsked, nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.xcb, geometryAsked, nullptr));
    const Reply<xcb_get_property_reply_t> types(xcb_get_property_reply(c.xcb, typesAsked, nullptr));
    const Reply<xcb_get_property_reply_t> states(xcb_get_property_reply(c.xcb, statesAsked, nullptr));
    const Reply<xcb_get_property_reply_t> transient(xcb_get_property_reply(c.xcb, transientAsked, nullptr));
    const std::optional<std::int64_t> processId = c.processes->answer(processAsked);
    if (!attributes || !geometry) return std::nullopt;

    WindowDetails details;
    details.processId = processId;
    details.width = geometry->width;
    details.height = geometry->height;
    details.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const bool isTransient = transient && xcb_get_property_value_length(transient.get()) > 0;
    details.normalType = c.isNormalType(atomsOf(types.get()), isTransient);
    const auto stateList = atomsOf(states.get());
    details.hidden = std::ranges::find(stateList, c.ewmh._NET_WM_STATE_HIDDEN) != stateList.end();
    return details;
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
