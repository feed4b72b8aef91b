#pragma once

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

namespace corvane {

// The parts of libpulse the host calls, opened when the first sound server is asked for rather
// than by the program loader: the library brings a dozen codec libraries with it, which would
// otherwise be loaded and relocated before the host can serve a phone.
struct PulseLibrary {
    // The library, opened once; null when it is not installed or lacks one of these functions.
    static const PulseLibrary* open();

    decltype(&::pa_threaded_mainloop_new) pa_threaded_mainloop_new;
    decltype(&::pa_threaded_mainloop_start) pa_threaded_mainloop_start;
    decltype(&::pa_threaded_mainloop_stop) pa_threaded_mainloop_stop;
    decltype(&::pa_threaded_mainloop_free) pa_threaded_mainloop_free;
    decltype(&::pa_threaded_mainloop_lock) pa_threaded_mainloop_lock;
    decltype(&::pa_threaded_mainloop_unlock) pa_threaded_mainloop_unlock;
    decltype(&::pa_threaded_mainloop_get_api) pa_threaded_mainloop_get_api;
    decltype(&::pa_context_new) pa_context_new;
    decltype(&::pa_context_connect) pa_context_connect;
    decltype(&::pa_context_disconnect) pa_context_disconnect;
    decltype(&::pa_context_unref) pa_context_unref;
    decltype(&::pa_context_get_state) pa_context_get_state;
    decltype(&::pa_context_set_state_callback) pa_context_set_state_callback;
    decltype(&::pa_context_set_subscribe_callback) pa_context_set_subscribe_callback;
    decltype(&::pa_context_subscribe) pa_context_subscribe;
    decltype(&::pa_context_get_server_info) pa_context_get_server_info;
    decltype(&::pa_context_get_sink_info_by_name) pa_context_get_sink_info_by_name;
    decltype(&::pa_operation_unref) pa_operation_unref;
};

}  // namespace corvane
