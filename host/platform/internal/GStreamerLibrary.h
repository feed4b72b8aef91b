#pragma once

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <expected>
#include <string>

namespace corvane {

// The parts of GStreamer the audio player calls, opened and initialised at the first clip rather
// than by the program loader: the core library brings libdw, libelf, libunwind and libbz2 with
// it, which would otherwise be loaded and relocated before the host can serve a phone.
struct GStreamerLibrary {
    // GStreamer's application source library, which brings the core library with it.
    static constexpr const char* fileName = "libgstapp-1.0.so.0";

    // The library of that file name, opened and initialised once for the process; why it
    // cannot be used otherwise. Called from the event loop's thread only.
    static const std::expected<GStreamerLibrary, std::string>& open(const std::string& fileName);

    decltype(&::gst_init_check) gst_init_check;
    decltype(&::gst_element_factory_make) gst_element_factory_make;
    decltype(&::gst_element_get_bus) gst_element_get_bus;
    decltype(&::gst_element_set_state) gst_element_set_state;
    decltype(&::gst_object_ref_sink) gst_object_ref_sink;
    decltype(&::gst_object_unref) gst_object_unref;
    decltype(&::gst_bus_get_pollfd) gst_bus_get_pollfd;
    decltype(&::gst_bus_pop) gst_bus_pop;
    decltype(&::gst_mini_object_unref) gst_mini_object_unref;
    decltype(&::gst_message_parse_error) gst_message_parse_error;
    decltype(&::gst_message_parse_state_changed) gst_message_parse_state_changed;
    decltype(&::gst_buffer_new_wrapped_full) gst_buffer_new_wrapped_full;
    decltype(&::gst_app_src_push_buffer) gst_app_src_push_buffer;
    decltype(&::gst_app_src_end_of_stream) gst_app_src_end_of_stream;
};

}  // namespace corvane
