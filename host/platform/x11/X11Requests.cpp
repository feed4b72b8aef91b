/*
 * Sends small requests and blocks until their replies arrive.
 */
#include "host/platform/x11/X11Requests.h"

#include <cstring>

namespace corvane::X11Requests {

xcb_atom_t internAtom(xcb_connection_t* xcb, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

void roundTrip(xcb_connection_t* xcb) {
    // The server handles one connection's requests in order, so this reply, its content unused,
    // shows that the earlier ones are done.
    const Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
}

}  // namespace corvane::X11Requests
