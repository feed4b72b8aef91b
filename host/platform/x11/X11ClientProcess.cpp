/*
 * Asks the X server for the process id behind a window in two steps. The constructor settles once
 * whether the server can answer, ask sends the query without waiting, and answer blocks for the
 * reply and reads the id from it. A question that was never sent passes through answer as no
 * result.
 */
#include "host/platform/x11/X11ClientProcess.h"

#include <cstdlib>
#include <tuple>

namespace corvane {

namespace {

// One entry of a client id query (a client and the kinds of id asked for), as
// xcb_res_query_client_ids takes it.
template <class Cookie, class Entry>
Entry queryEntryOf(Cookie (*)(xcb_connection_t*, std::uint32_t, const Entry*));
using ClientIdQuery = decltype(queryEntryOf(&xcb_res_query_client_ids));

}  // namespace

X11ClientProcess::X11ClientProcess(xcb_connection_t* xcb) : xcb_(xcb) {
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb_, &xcb_res_id);
    if (!extension || !extension->present) return;
    xcb_res_query_version_reply_t* version =
        xcb_res_query_version_reply(xcb_, xcb_res_query_version(xcb_, 1, 2), nullptr);
    if (!version) return;
    // The client id query came with version 1.2: 1.1 is refused, 1.2 and 2.0 pass.
    available_ = version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2);
    std::free(version);
}

X11ClientProcess::Question X11ClientProcess::ask(xcb_window_t window) const {
    if (!available_) return {};
    const ClientIdQuery query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    // The cookie ties the reply to this request, so each sent question is to be answered once, on
    // the same connection.
    return {xcb_res_query_client_ids(xcb_, 1, &query), true};
}

std::optional<std::int64_t> X11ClientProcess::answer(Question question) const {
    if (!question.sent) return std::nullopt;
    xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(xcb_, question.cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::int64_t> processId;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
        const auto& [query, length] = *ids.data;
        if (!(query.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
        // An entry can come without a value; reading it anyway would run past its data.
        if (xcb_res_client_id_value_value_length(ids.data) < 1) continue;
        processId = *xcb_res_client_id_value_value(ids.data);
        break;
    }
    // The loop leaves by break, not return, so that the reply is freed here on every path.
    std::free(reply);
    return processId;
}

}  // namespace corvane
