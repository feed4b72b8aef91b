#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Small helpers for requests on an xcb connection.
namespace corvane::X11Requests {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// A reply of xcb, freed when it goes out of scope.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The atom of the name, made if the server has none yet; XCB_NONE when the server does not
// answer.
xcb_atom_t internAtom(xcb_connection_t* xcb, const char* name);

// Returns once the server has handled every request sent before on the connection. Requests of
// two connections reach the server in no fixed order: one connection's effect that another's
// must follow is waited for this way.
void roundTrip(xcb_connection_t* xcb);

}  // namespace corvane::X11Requests
