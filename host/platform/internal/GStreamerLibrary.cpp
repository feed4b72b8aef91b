/*
 * Fills a table of GStreamer function pointers from a shared library and initialises GStreamer
 * through it. The outcome, a usable table or the reason there is none, is stored by file name, so
 * later calls with that name only look it up.
 */
#include "host/platform/internal/GStreamerLibrary.h"

#include "core/model/SharedLibrary.h"

#include <map>

namespace corvane {

namespace {

std::expected<GStreamerLibrary, std::string> load(const std::string& fileName) {
    SharedLibrary library(fileName.c_str());
    GStreamerLibrary gstreamer{};
// Field and symbol share one name, so a pointer cannot be filled from a different function.
#define CORVANE_GSTREAMER_SYMBOL(name) library.load(gstreamer.name, #name)
    CORVANE_GSTREAMER_SYMBOL(gst_init_check);
    CORVANE_GSTREAMER_SYMBOL(gst_element_factory_make);
    CORVANE_GSTREAMER_SYMBOL(gst_element_get_bus);
    CORVANE_GSTREAMER_SYMBOL(gst_element_set_state);
    CORVANE_GSTREAMER_SYMBOL(gst_object_ref_sink);
    CORVANE_GSTREAMER_SYMBOL(gst_object_unref);
    CORVANE_GSTREAMER_SYMBOL(gst_bus_get_pollfd);
    CORVANE_GSTREAMER_SYMBOL(gst_bus_pop);
    CORVANE_GSTREAMER_SYMBOL(gst_mini_object_unref);
    CORVANE_GSTREAMER_SYMBOL(gst_message_parse_error);
    CORVANE_GSTREAMER_SYMBOL(gst_message_parse_state_changed);
    CORVANE_GSTREAMER_SYMBOL(gst_buffer_new_wrapped_full);
    CORVANE_GSTREAMER_SYMBOL(gst_app_src_push_buffer);
    CORVANE_GSTREAMER_SYMBOL(gst_app_src_end_of_stream);
#undef CORVANE_GSTREAMER_SYMBOL
    // Must come before the first call through the table, whose pointers may not be set after an
    // error.
    if (const auto& error = library.error()) return std::unexpected("GStreamer is not available: " + *error);

    GError* failure = nullptr;
    if (gstreamer.gst_init_check(nullptr, nullptr, &failure)) return gstreamer;
    // Copied before the error that owns the text is freed.
    std::string message = failure ? failure->message : "GStreamer could not be initialised";
    g_clear_error(&failure);
    return std::unexpected(std::move(message));
}

}  // namespace

const std::expected<GStreamerLibrary, std::string>& GStreamerLibrary::open(const std::string& fileName) {
    static std::map<std::string, std::expected<GStreamerLibrary, std::string>, std::less<>> opened;
    auto found = opened.find(fileName);
    // A failure is stored as well and not tried again. Map nodes do not move on insertion, so
    // references handed out earlier stay valid.
    if (found == opened.end()) found = opened.emplace(fileName, load(fileName)).first;
    return found->second;
}

}  // namespace corvane
