/*
 * Fills a table of libpulse function pointers at the first request and hands out the same table
 * from then on. The result is all or nothing: one error while loading leaves no table, and callers
 * get null.
 */
#include "host/platform/internal/PulseLibrary.h"

#include "core/model/SharedLibrary.h"

#include <QtCore/QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcPulseLibrary, "corvane.PulseLibrary")

namespace corvane {

namespace {

std::optional<PulseLibrary> load() {
    SharedLibrary library("libpulse.so.0");
    PulseLibrary pulse{};
#define CORVANE_PULSE_SYMBOL(name) library.load(pulse.name, #name)
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_new);
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_start);
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_stop);
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_free);
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_lock);
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_unlock);
    CORVANE_PULSE_SYMBOL(pa_threaded_mainloop_get_api);
    CORVANE_PULSE_SYMBOL(pa_context_new);
    CORVANE_PULSE_SYMBOL(pa_context_connect);
    CORVANE_PULSE_SYMBOL(pa_context_disconnect);
    CORVANE_PULSE_SYMBOL(pa_context_unref);
    CORVANE_PULSE_SYMBOL(pa_context_get_state);
    CORVANE_PULSE_SYMBOL(pa_context_set_state_callback);
    CORVANE_PULSE_SYMBOL(pa_context_set_subscribe_callback);
    CORVANE_PULSE_SYMBOL(pa_context_subscribe);
    CORVANE_PULSE_SYMBOL(pa_context_get_server_info);
    CORVANE_PULSE_SYMBOL(pa_context_get_sink_info_by_name);
    CORVANE_PULSE_SYMBOL(pa_operation_unref);
#undef CORVANE_PULSE_SYMBOL
    // Read once after the last symbol, so that a partly filled table does not reach a caller.
    if (const auto& error = library.error()) {
        qCWarning(lcPulseLibrary, "%s", error->c_str());
        return std::nullopt;
    }
    return pulse;
}

}  // namespace

const PulseLibrary* PulseLibrary::open() {
    // A local static is initialised once even when several threads arrive together. A failed load
    // is kept too, so its warning is logged once and a library installed later is not noticed
    // until the process restarts.
    static const std::optional<PulseLibrary> library = load();
    return library ? &*library : nullptr;
}

}  // namespace corvane
