/*
 * Keeps a list of the compositor's windows from the events of the foreign toplevel protocol and
 * turns calls on a window id into protocol requests. The manager announces each window with a
 * handle; the handle's events fill the window's pending fields, and its "done" event copies them
 * to the current ones and tells the observers. Queries read the current fields only, and skip a
 * window until its first "done". Binding and unbinding build and drop the whole list, so handles
 * do not outlive the manager they came from.
 */
#include "host/platform/windows/ForeignToplevelWindowLayer.h"

#include "host/platform/wayland/WaylandDisplay.h"

#include <wayland-client.h>
#include <wayland-protocols/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <algorithm>

namespace corvane {

namespace {

// The parent event, from which dialogs are told apart, came with version 3 of the protocol.
constexpr std::uint32_t toplevelVersion = 3;

struct ToplevelState {
    bool maximized = false;
    bool minimized = false;
    bool activated = false;
    bool fullscreen = false;

    bool operator==(const ToplevelState&) const = default;
};

// The event lists the flags that are set, so every flag starts out false and one that is not
// listed counts as cleared. An array of 8 bytes holds two entries, for example maximized and
// activated; unknown values are passed over.
ToplevelState stateOf(const wl_array* array) {
    ToplevelState state;
    const auto* entries = static_cast<const std::uint32_t*>(array->data);
    for (std::size_t index = 0; index < array->size / sizeof(std::uint32_t); ++index) {
        switch (entries[index]) {
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED: state.maximized = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED: state.minimized = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED: state.activated = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN: state.fullscreen = true; break;
            default: break;
        }
    }
    return state;
}

}  // namespace

// One window: what the compositor said last (`pending`) and what it confirmed with "done".
struct ForeignToplevelWindowLayer::Toplevel {
    struct Fields {
        std::string title;
        std::string appId;
        ToplevelState state;
        wl_output* output = nullptr;
        // Only tested for null, to tell a dialog from a normal window; it is not followed.
        zwlr_foreign_toplevel_handle_v1* parent = nullptr;

        bool operator==(const Fields&) const = default;
    };

    // The protocol's callbacks get nothing but the Toplevel, and reach the layer through this.
    ForeignToplevelWindowLayer* layer = nullptr;
    // Owned: destroyed in remove() or unbind(), just before the entry itself goes.
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    // Taken from a counter that unbind() does not reset, so an id from before a new binding does
    // not name another window after it.
    std::uint32_t id = 0;
    // False until the first "done"; until then the fields may be half filled and the window is
    // kept out of every query.
    bool announced = false;
    Fields pending;
    Fields current;
};

ForeignToplevelWindowLayer::ForeignToplevelWindowLayer(WaylandDisplay& display) : display_(display) {
    // Done before the signals are connected, so the windows already open are listed when the
    // constructor returns.
    bindProtocol();
    connect(&display_, &WaylandDisplay::globalsChanged, this, [this] {
        const bool offered = display_.global(zwlr_foreign_toplevel_manager_v1_interface.name).has_value();
        // The signal also comes for other globals; only when the offer and the binding disagree is
        // there something to do.
        if (offered == (manager_ != nullptr)) return;
        // Serves both ways: when the protocol has gone, this drops the old binding and the new one
        // comes back null.
        bindProtocol();
        observers_.notify(WindowLayerChange::windowList);
        observers_.notify(WindowLayerChange::activeWindow);
    });
    connect(&display_, &WaylandDisplay::disconnected, this, [this] { unbind(); });
}

ForeignToplevelWindowLayer::~ForeignToplevelWindowLayer() {
    unbind();
    // No round trip follows any more, so the destroy requests have to be pushed out here.
    display_.flush();
}

void ForeignToplevelWindowLayer::bindProtocol() {
    // Starting from nothing keeps windows of an earlier binding from staying beside the newly
    // announced ones.
    unbind();
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(display_.bind(
        zwlr_foreign_toplevel_manager_v1_interface.name, &zwlr_foreign_toplevel_manager_v1_interface, toplevelVersion));
    if (!manager_) return;
    // Needed for activate() alone, which has to name the seat that gets the focus.
    seat_ = static_cast<wl_seat*>(display_.bind(wl_seat_interface.name, &wl_seat_interface, 1));
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {
        .toplevel = &ForeignToplevelWindowLayer::onToplevel,
        .finished = &ForeignToplevelWindowLayer::onFinished,
    };
    // The listener has to be in place before the round trip, which delivers the first windows to
    // it.
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
    // The windows open now arrive at once.
    if (!display_.roundtrip()) unbind();
}

// Destroys the handles before the entries, since each handle holds a pointer to its entry as
// callback data. The pointers are set to null at the end, so a second call does nothing and
// available() turns false.
void ForeignToplevelWindowLayer::unbind() {
    for (const auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels_.clear();
    if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    manager_ = nullptr;
    seat_ = nullptr;
}

void ForeignToplevelWindowLayer::onFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto* self = static_cast<ForeignToplevelWindowLayer*>(data);
    // This runs while an event of the manager is being delivered, so destroying the manager waits
    // for the event loop. A queued call is dropped if the layer is deleted first.
    QMetaObject::invokeMethod(
        self, [self] { self->unbind(); }, Qt::QueuedConnection);
}

void ForeignToplevelWindowLayer::onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                            zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<ForeignToplevelWindowLayer*>(data);
    // Held by pointer, so the address given to the listener below stays valid while the vector
    // grows or loses other entries.
    auto& toplevel = *self->toplevels_.emplace_back(std::make_unique<Toplevel>());
    toplevel.layer = self;
    toplevel.handle = handle;
    toplevel.id = self->nextId_++;
    using T = Toplevel;
    // The handlers only gather values in `pending`; nothing is visible outside until "done". Texts
    // are copied into strings because the event's own memory lasts only for the call.
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        .title = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                    const char* title) { static_cast<T*>(data)->pending.title = title; },
        .app_id = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                     const char* appId) { static_cast<T*>(data)->pending.appId = appId; },
        .output_enter = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                           wl_output* output) { static_cast<T*>(data)->pending.output = output; },
        .output_leave =
            [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
                auto* toplevel = static_cast<T*>(data);
                // A window moving across may enter the second output before it leaves the first.
                // Entering A, entering B and leaving A keeps B, since only the output remembered
                // last is cleared.
                if (toplevel->pending.output == output) toplevel->pending.output = nullptr;
            },
        .state = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                    wl_array* state) { static_cast<T*>(data)->pending.state = stateOf(state); },
        .done =
            [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                auto* toplevel = static_cast<T*>(data);
                toplevel->layer->applyDone(*toplevel);
            },
        .closed =
            [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                auto* toplevel = static_cast<T*>(data);
                toplevel->layer->remove(*toplevel);
            },
        .parent = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                     zwlr_foreign_toplevel_handle_v1* parent) { static_cast<T*>(data)->pending.parent = parent; },
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, &toplevel);
}

void ForeignToplevelWindowLayer::applyDone(Toplevel& toplevel) {
    // The comparison has to come before `current` is overwritten. A first "done" always counts as
    // a list change; a change of maximized, fullscreen, output or parent alone is stored without a
    // notice.
    const bool listChanged = !toplevel.announced || toplevel.current.title != toplevel.pending.title ||
                             toplevel.current.appId != toplevel.pending.appId ||
                             toplevel.current.state.minimized != toplevel.pending.state.minimized;
    // Gaining and losing the focus both count. A new title on the focused window counts as well,
    // because what activeWindow() returns has changed with it.
    const bool focusChanged = toplevel.current.state.activated != toplevel.pending.state.activated ||
                              (toplevel.pending.state.activated && listChanged);
    toplevel.current = toplevel.pending;
    toplevel.announced = true;
    // Observers are told after the new values are stored, so one that queries the layer at once
    // sees them.
    if (listChanged) observers_.notify(WindowLayerChange::windowList);
    if (focusChanged) observers_.notify(WindowLayerChange::activeWindow);
}

void ForeignToplevelWindowLayer::remove(Toplevel& toplevel) {
    // Read first: the entry is freed by the erase below, and the reference must not be used after
    // it.
    const bool wasActive = toplevel.current.state.activated;
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    std::erase_if(toplevels_, [&toplevel](const auto& entry) { return entry.get() == &toplevel; });
    observers_.notify(WindowLayerChange::windowList);
    if (wasActive) observers_.notify(WindowLayerChange::activeWindow);
}

ForeignToplevelWindowLayer::Toplevel* ForeignToplevelWindowLayer::find(std::uint32_t windowId) const {
    // An id that is unknown, closed or not yet announced gives null, which the callers turn into
    // false or an absent value.
    const auto found = std::ranges::find_if(
        toplevels_, [windowId](const auto& toplevel) { return toplevel->id == windowId && toplevel->announced; });
    return found == toplevels_.end() ? nullptr : found->get();
}

wl_output* ForeignToplevelWindowLayer::outputOf(std::uint32_t windowId) const {
    const Toplevel* toplevel = find(windowId);
    return toplevel ? toplevel->current.output : nullptr;
}

DesktopWindow ForeignToplevelWindowLayer::describe(const Toplevel& toplevel) const {
    const auto& fields = toplevel.current;
    // The protocol has one application id and no window class, so the id fills all three names and
    // matching by class works as well.
    return DesktopWindow{
        .id = toplevel.id,
        .appId = fields.appId,
        .classInstance = fields.appId,
        .className = fields.appId,
        .title = fields.title,
        .frame = {},
        .type = fields.parent ? WindowType::dialog : WindowType::normal,
        .state = {.hidden = fields.state.minimized,
                  .maximized = fields.state.maximized,
                  .fullscreen = fields.state.fullscreen,
                  .skipTaskbar = false,
                  .modal = false},
        .desktop = std::nullopt,
    };
}

std::optional<DesktopWindow> ForeignToplevelWindowLayer::activeWindow() {
    for (const auto& toplevel : toplevels_)
        if (toplevel->announced && toplevel->current.state.activated) return describe(*toplevel);
    return std::nullopt;
}

std::vector<DesktopWindow> ForeignToplevelWindowLayer::windows() {
    std::vector<DesktopWindow> list;
    std::optional<DesktopWindow> focused;
    for (const auto& toplevel : toplevels_) {
        if (!toplevel->announced) continue;
        if (toplevel->current.state.activated) focused = describe(*toplevel);
        else list.push_back(describe(*toplevel));
    }
    // The order of the others is that of their appearance. With A, B and C open and A focused, the
    // list is B, C, A, the last being the topmost.
    if (focused) list.push_back(std::move(*focused));
    return list;
}

std::optional<WindowDetails> ForeignToplevelWindowLayer::details(std::uint32_t windowId) {
    const Toplevel* toplevel = find(windowId);
    if (!toplevel) return std::nullopt;
    const bool minimized = toplevel->current.state.minimized;
    // Size and process stay at zero and absent, and a window counts as mapped whenever it is not
    // minimized.
    return WindowDetails{.processId = std::nullopt,
                         .width = 0,
                         .height = 0,
                         .mapped = !minimized,
                         .normalType = toplevel->current.parent == nullptr,
                         .hidden = minimized};
}

bool ForeignToplevelWindowLayer::activate(std::uint32_t windowId) {
    Toplevel* toplevel = find(windowId);
    if (!toplevel || !seat_) return false;
    // Restored first, so the focus does not go to a window that stays minimized.
    if (toplevel->current.state.minimized) zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, seat_);
    // True says that the compositor has handled the request, not that it did what was asked; the
    // result arrives as events. The same holds for the other actions.
    return display_.roundtrip();
}

bool ForeignToplevelWindowLayer::close(std::uint32_t windowId) {
    Toplevel* toplevel = find(windowId);
    if (!toplevel) return false;
    zwlr_foreign_toplevel_handle_v1_close(toplevel->handle);
    return display_.roundtrip();
}

bool ForeignToplevelWindowLayer::minimize(std::uint32_t windowId) {
    Toplevel* toplevel = find(windowId);
    if (!toplevel) return false;
    zwlr_foreign_toplevel_handle_v1_set_minimized(toplevel->handle);
    return display_.roundtrip();
}

bool ForeignToplevelWindowLayer::toggleMaximized(std::uint32_t windowId) {
    Toplevel* toplevel = find(windowId);
    if (!toplevel) return false;
    // Chosen by the last confirmed state, so two calls in a row toggle twice only if the
    // compositor has answered the first with "done".
    if (toplevel->current.state.maximized) zwlr_foreign_toplevel_handle_v1_unset_maximized(toplevel->handle);
    else zwlr_foreign_toplevel_handle_v1_set_maximized(toplevel->handle);
    return display_.roundtrip();
}

std::unique_ptr<Observation> ForeignToplevelWindowLayer::observe(std::function<void(WindowLayerChange)> observer) {
    return observers_.observe(std::move(observer));
}

}  // namespace corvane
