#pragma once

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace corvane {

// Which process made a window, as the X server knows it through the X-Resource extension
// (version 1.2): the process id of the client connection that created the window. Unlike a
// window's _NET_WM_PID, the program cannot claim it. Asking and answering are apart so that
// the question can go out with others. Local clients only; for others there is no answer.
class X11ClientProcess {
public:
    // A question on its way to the server.
    struct Question {
        xcb_res_query_client_ids_cookie_t cookie{};
        bool sent = false;
    };

    // Checks that the server has the extension; without it every question goes unanswered.
    explicit X11ClientProcess(xcb_connection_t* xcb);

    Question ask(xcb_window_t window) const;
    std::optional<std::int64_t> answer(Question question) const;

    // Both steps at once.
    std::optional<std::int64_t> of(xcb_window_t window) const { return answer(ask(window)); }

private:
    xcb_connection_t* xcb_;
    bool available_ = false;
};

}  // namespace corvane
