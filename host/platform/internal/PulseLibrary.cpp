#include "host/platform/internal/PulseLibrary.h"

#include <QtCore/QLoggingCategory>

#include <dlfcn.h>

#include <optional>

Q_LOGGING_CATEGORY(lcPulseLibrary, "corvane.PulseLibrary")

namespace corvane {

namespace {

// Each function by its own name; false when one is missing.
class SymbolLoader {
public:
    explicit SymbolLoader(void* handle) : handle_(handle) {}

    template <typename Function>
    void load(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(handle_, name));
        if (!function) {
            qCWarning(lcPulseLibrary, "libpulse lacks %s", name);
            complete_ = false;
        }
    }

    bool complete() const { return complete_; }

private:
    void* handle_;
    bool complete_ = true;
};

std::optional<PulseLibrary> load() {
    // Kept open for the rest of the process: its threads and callbacks may outlive any owner.
    void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcPulseLibrary, "Cannot open libpulse: %s", dlerror());
        return std::nullopt;
    }
    PulseLibrary pulse{};
    SymbolLoader symbols(handle);
#define CORVANE_PULSE_SYMBOL(name) symbols.load(pulse.name, #name)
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
    if (!symbols.complete()) return std::nullopt;
    return pulse;
}

}  // namespace

const PulseLibrary* PulseLibrary::open() {
    static const std::optional<PulseLibrary> library = load();
    return library ? &*library : nullptr;
}

}  // namespace corvane
