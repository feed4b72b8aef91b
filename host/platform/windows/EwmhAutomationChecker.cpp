/*
 * Asks the X server whether its window manager announces a fixed set of EWMH features. The check
 * opens its own connection, turns the feature names into atoms, then reads two properties of the
 * root window and looks for the atoms in the announced list. Each reply is awaited by polling
 * between short sleeps on the clock, and one deadline covers all the steps together. The first
 * missing answer or feature ends the check with no.
 */
#include "host/platform/windows/EwmhAutomationChecker.h"

#include "host/platform/time/Clock.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane {

namespace {

// The order matters: the check takes the first two by index as the properties to read, and looks
// for those from the third on in the announced list.
constexpr std::array requiredAtoms{"_NET_SUPPORTED",       "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
                                   "_NET_CLIENT_LIST",     "_NET_CLOSE_WINDOW",        "_NET_WM_STATE",
                                   "_NET_CURRENT_DESKTOP", "_NET_NUMBER_OF_DESKTOPS"};
constexpr std::chrono::milliseconds pollInterval{5};

// xcb_connect returns an object even when it fails, and that too has to be disconnected.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The reply to the request, polled until it comes or the deadline passes (then absent).
template <class Reply>
QCoro::Task<ReplyPointer<Reply>> awaitReply(Clock& clock, xcb_connection_t* connection, unsigned int sequence,
                                            std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // True once the request is settled, by a reply or by an error; an error leaves the reply
        // null, so callers see it as absent. Polling comes before the deadline test, so a reply
        // already here is still taken when time has run out.
        if (xcb_poll_for_reply(connection, sequence, &reply, &error)) {
            std::free(error);
            co_return ReplyPointer<Reply>(static_cast<Reply*>(reply), &std::free);
        }
        if (xcb_connection_has_error(connection) || clock.monotonicNow() >= deadline) {
            co_return ReplyPointer<Reply>(nullptr, &std::free);
        }
        co_await clock.sleep(pollInterval);
    }
}

}  // namespace

QCoro::Task<bool> EwmhAutomationChecker::checkSystemEventsPermission() {
    const auto deadline = clock_.monotonicNow() + timeLimit_;
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get())) co_return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // The display name may choose a screen: ":0.1" gives screenNumber 1, so the iterator moves on
    // once.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) co_return false;
    const xcb_window_t root = screens.data->root;

    std::vector<unsigned int> internRequests;
    for (const char* name : requiredAtoms) {
        // All requests go out before the first reply is awaited, so the names cost about one round
        // trip instead of eight. The 1 asks only for atoms that exist already.
        internRequests.push_back(
            xcb_intern_atom(connection.get(), 1, static_cast<std::uint16_t>(std::strlen(name)), name).sequence);
    }
    xcb_flush(connection.get());
    std::vector<xcb_atom_t> atoms;
    for (const unsigned int request : internRequests) {
        auto reply = co_await awaitReply<xcb_intern_atom_reply_t>(clock_, connection.get(), request, deadline);
        // An atom nobody has interned is one the window manager does not offer.
        if (!reply || reply->atom == XCB_ATOM_NONE) co_return false;
        atoms.push_back(reply->atom);
    }
    const xcb_atom_t supportedAtom = atoms[0];
    const xcb_atom_t checkAtom = atoms[1];

    const unsigned int checkRequest =
        xcb_get_property(connection.get(), 0, root, checkAtom, XCB_ATOM_WINDOW, 0, 1).sequence;
    // The length counts units of four bytes, so up to 4096 atoms are fetched.
    const unsigned int supportedRequest =
        xcb_get_property(connection.get(), 0, root, supportedAtom, XCB_ATOM_ATOM, 0, 4096).sequence;
    xcb_flush(connection.get());
    auto check = co_await awaitReply<xcb_get_property_reply_t>(clock_, connection.get(), checkRequest, deadline);
    if (!check || xcb_get_property_value_length(check.get()) < static_cast<int>(sizeof(xcb_window_t))) co_return false;
    auto supported =
        co_await awaitReply<xcb_get_property_reply_t>(clock_, connection.get(), supportedRequest, deadline);
    if (!supported || supported->format != 32) co_return false;
    const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // The length is in bytes: 32 bytes hold 8 atoms. The pointers lead into the reply, which has
    // to outlive the search.
    const auto* offeredEnd = offered + xcb_get_property_value_length(supported.get()) / 4;
    for (auto atom = atoms.begin() + 2; atom != atoms.end(); ++atom) {
        if (std::find(offered, offeredEnd, *atom) == offeredEnd) co_return false;
    }
    co_return true;
}

}  // namespace corvane
