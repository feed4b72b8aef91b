/*
 * Reads and steers the desktop's windows by talking to the X server over its own xcb connection,
 * with EWMH properties for reading and client messages to the root window for requests. Queries
 * send their questions first, then collect the replies. Root property changes become
 * WindowLayerChange values that gather in one pending list and reach the observers from the event
 * loop. Since waiting for a reply can also pull events off the socket, queries that may do so end
 * with collectQueued(). Without a usable display, calls return empty or false results.
 */
#include "host/platform/windows/X11WindowLayer.h"

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include "host/platform/x11/X11ClientProcess.h"
#include "host/platform/x11/X11Requests.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace corvane {

namespace {

constexpr std::uint32_t iconicState = 3;  // ICCCM

// The requests that describe one window, sent together so that describing a list of windows
// costs one round trip.
struct WindowRequests {
    // Kept beside the cookies because the replies do not say which window was asked about.
    xcb_window_t window = XCB_NONE;
    xcb_get_property_cookie_t appId, wmClass, netName, wmName, type, state, desktop;
    xcb_get_geometry_cookie_t geometry;
    // Geometry is relative to the parent, which may be the window manager's frame, so the position
    // on the root window needs a question of its own.
    xcb_translate_coordinates_cookie_t origin;
};
using X11Requests::Reply;

// A view into the reply, valid only while the reply lives. A null reply, another type or another
// format gives an empty span; 8 bytes of value give two atoms.
std::span<const xcb_atom_t> atomsOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return {};
    return {static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(xcb_atom_t)};
}

}  // namespace

// Everything that belongs to one X connection: the atoms, the event state and the helpers that
// send requests and read replies. The helpers expect `ready` to be true; the public methods check
// it before they use them.
struct X11WindowLayer::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    int screen = 0;
    xcb_window_t root = XCB_NONE;
    // Set last in the constructor, so it also tells that the EWMH atoms are loaded and need
    // wiping.
    bool ready = false;
    xcb_atom_t gtkApplicationId = XCB_NONE;
    xcb_atom_t wmChangeState = XCB_NONE;
    // Optional because it can only be made once the connection is known to work.
    std::optional<X11ClientProcess> processes;

    // Root property events, read once something observes them.
    ObserverList<WindowLayerChange> observers;
    // The receiver of queued deliveries. Qt drops calls still queued for it when it is destroyed,
    // so none runs on a Connection that is gone.
    QObject context;
    // Its presence also marks that root events have been asked for.
    std::unique_ptr<QSocketNotifier> notifier;
    // Changes not yet delivered, one entry per kind, in the order they first arrived.
    std::vector<WindowLayerChange> pending;
    // True while a queued deliver() is outstanding, so that a run of queries posts just one.
    bool deliveryPosted = false;

    explicit Connection(const char* displayName) {
        xcb = xcb_connect(displayName, &screen);
        // xcb_connect returns an object even on failure; it still has to be disconnected, which
        // the destructor does.
        if (xcb_connection_has_error(xcb)) return;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(xcb, &ewmh);
        // This takes the replies and frees the cookies, whether it succeeds or not.
        if (!xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr)) return;
        // `screen` was filled in by xcb_connect from the display name, so the root window is that
        // of the screen the name selects.
        root = ewmh.screens[screen]->root;
        gtkApplicationId = internAtom("_GTK_APPLICATION_ID");
        wmChangeState = internAtom("WM_CHANGE_STATE");
        processes.emplace(xcb);
        ready = true;
    }

    ~Connection() {
        // The notifier goes first, as it watches the descriptor that xcb_disconnect closes.
        notifier.reset();
        if (ready) xcb_ewmh_connection_wipe(&ewmh);
        xcb_disconnect(xcb);
    }

    xcb_atom_t internAtom(const char* name) { return X11Requests::internAtom(xcb, name); }

    // Only sends the question; the cookie must be handed to one of the readers below. The length
    // counts 32-bit units, so at most 4096 * 4 = 16384 bytes of a property are read. A property
    // stored with another type than the one asked for comes back without a value.
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        return xcb_get_property(xcb, 0, window, name, type, 0, 4096);
    }

    // The property's bytes; empty when the window or the property is gone.
    std::string textProperty(xcb_get_property_cookie_t cookie) {
        // The error, for instance for a window closed a moment ago, is handed to us to free; the
        // null reply is enough to tell that the read failed.
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, &error));
        std::free(error);
        if (!reply) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // The property's 32-bit values (atoms, cardinals, windows).
    std::vector<std::uint32_t> listProperty(xcb_get_property_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, &error));
        std::free(error);
        // Values of 8 or 16 bits must not be read as 32-bit ones.
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes make three values. They are copied, so the list
        // outlives the reply.
        return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    // The first 32-bit value of a property, also used for window ids. Absent is kept apart from 0,
    // so callers choose what a missing property means.
    std::optional<std::uint32_t> cardinalProperty(xcb_get_property_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, &error));
        std::free(error);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    // Sends the nine questions about a window without waiting; collect() must later take each
    // answer.
    WindowRequests request(xcb_window_t window) {
        WindowRequests requests;
        requests.window = window;
        requests.appId = requestProperty(window, gtkApplicationId, ewmh.UTF8_STRING);
        requests.wmClass = requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        requests.netName = requestProperty(window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING);
        requests.wmName = requestProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        requests.type = requestProperty(window, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
        requests.state = requestProperty(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM);
        requests.desktop = requestProperty(window, ewmh._NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
        requests.geometry = xcb_get_geometry(xcb, window);
        requests.origin = xcb_translate_coordinates(xcb, window, root, 0, 0);
        return requests;
    }

    // Maps the window's type atoms to a WindowType. For a list of an unknown atom followed by the
    // dialog atom the result is dialog.
    WindowType typeOf(const std::vector<std::uint32_t>& types) const {
        const std::pair<xcb_atom_t, WindowType> known[] = {
            {ewmh._NET_WM_WINDOW_TYPE_NORMAL, WindowType::normal},
            {ewmh._NET_WM_WINDOW_TYPE_DIALOG, WindowType::dialog},
            {ewmh._NET_WM_WINDOW_TYPE_UTILITY, WindowType::utility},
            {ewmh._NET_WM_WINDOW_TYPE_TOOLBAR, WindowType::toolbar},
            {ewmh._NET_WM_WINDOW_TYPE_MENU, WindowType::menu},
            {ewmh._NET_WM_WINDOW_TYPE_SPLASH, WindowType::splash},
            {ewmh._NET_WM_WINDOW_TYPE_DOCK, WindowType::dock},
            {ewmh._NET_WM_WINDOW_TYPE_DESKTOP, WindowType::desktop},
        };
        if (types.empty()) return WindowType::normal;
        // The first type the window lists that is known wins; the others are fallbacks.
        for (const std::uint32_t type : types)
            for (const auto& [atom, kind] : known)
                if (type == atom) return kind;
        // The window names types, but none of the table, such as a tooltip.
        return WindowType::other;
    }

    WindowState stateOf(const std::vector<std::uint32_t>& atoms) const {
        const auto has = [&](xcb_atom_t atom) { return std::ranges::find(atoms, atom) != atoms.end(); };
        WindowState state;
        state.hidden = has(ewmh._NET_WM_STATE_HIDDEN);
        // A window stretched in one direction only does not count as maximized.
        state.maximized = has(ewmh._NET_WM_STATE_MAXIMIZED_VERT) && has(ewmh._NET_WM_STATE_MAXIMIZED_HORZ);
        state.fullscreen = has(ewmh._NET_WM_STATE_FULLSCREEN);
        state.skipTaskbar = has(ewmh._NET_WM_STATE_SKIP_TASKBAR);
        state.modal = has(ewmh._NET_WM_STATE_MODAL);
        return state;
    }

    // Waits for the answers to one request() and builds the window from them. If the window has
    // gone meanwhile, the result still carries its id, with empty names and a zero frame.
    DesktopWindow collect(const WindowRequests& requests) {
        DesktopWindow described;
        described.id = requests.window;
        described.appId = textProperty(requests.appId);
        // WM_CLASS holds the instance and class names, each ended by a NUL.
        const std::string wmClass = textProperty(requests.wmClass);
        // For "xterm\0XTerm\0" the split is at 5: the instance is "xterm", and the class name runs
        // from position 6 to the next NUL. Without any NUL the whole text is the instance and the
        // class name stays empty.
        const auto split = wmClass.find('\0');
        described.classInstance = wmClass.substr(0, split);
        if (split != std::string::npos) described.className = std::string(wmClass.c_str() + split + 1);
        described.title = textProperty(requests.netName);
        // Read even when the newer title is there, because xcb keeps a reply until someone takes
        // it.
        const std::string legacyTitle = textProperty(requests.wmName);
        if (described.title.empty()) described.title = legacyTitle;
        described.type = typeOf(listProperty(requests.type));
        described.state = stateOf(listProperty(requests.state));
        described.desktop = cardinalProperty(requests.desktop);

        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(xcb, requests.geometry, &error));
        // Reset to null along with the free, so that the second free cannot meet the first error
        // again.
        std::free(std::exchange(error, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(xcb, requests.origin, &error));
        std::free(error);
        if (geometry) {
            described.frame.width = geometry->width;
            described.frame.height = geometry->height;
        }
        if (origin) {
            described.frame.x = origin->dst_x;
            described.frame.y = origin->dst_y;
        }
        return described;
    }

    // Two passes on purpose: all questions go out before the first answer is awaited. For three
    // windows that is 27 requests in one go, where a single loop would wait for each window in
    // turn. The result has one entry per id, in the same order.
    std::vector<DesktopWindow> describe(const std::vector<xcb_window_t>& windows) {
        std::vector<WindowRequests> requests;
        requests.reserve(windows.size());
        for (const xcb_window_t window : windows) requests.push_back(request(window));
        std::vector<DesktopWindow> described;
        described.reserve(windows.size());
        for (const WindowRequests& window : requests) described.push_back(collect(window));
        return described;
    }

    // True means the requests were written to the connection, not that the window manager acted on
    // them.
    bool flushed() { return xcb_flush(xcb) > 0; }

    // Root property events: read as they arrive while something observes them; those that
    // came in with a reply are handed on from the event loop, after the call that read them.
    void startEvents() {
        // Later observers share the notifier of the first.
        if (notifier) return;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The mask is this client's own; what other clients select on the root window is
        // unaffected.
        xcb_change_window_attributes(xcb, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(xcb);
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xcb), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &context, [this] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) take(event);
            // A broken connection can leave the descriptor readable, and the notifier would then
            // fire without end. Changes gathered before the break are still delivered.
            if (xcb_connection_has_error(xcb)) notifier->setEnabled(false);
            deliver();
        });
    }

    // Takes ownership of the event, which is freed on every return, and notes the change it stands
    // for, if any.
    void take(xcb_generic_event_t* event) {
        Reply<xcb_generic_event_t> owned(event);
        // The top bit only marks events sent by another client, so it is masked off: 156 becomes
        // 28, a property notice. Errors have response type 0 and are dropped here too.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != root) return;
        const xcb_atom_t atom = notify->atom;
        std::optional<WindowLayerChange> change;
        if (atom == ewmh._NET_ACTIVE_WINDOW) change = WindowLayerChange::activeWindow;
        // Both lists may change for one new window; they map to the same kind, so the check below
        // keeps a single entry.
        if (atom == ewmh._NET_CLIENT_LIST || atom == ewmh._NET_CLIENT_LIST_STACKING)
            change = WindowLayerChange::windowList;
        if (atom == ewmh._NET_CURRENT_DESKTOP) change = WindowLayerChange::currentDesktop;
        if (atom == ewmh._NET_NUMBER_OF_DESKTOPS || atom == ewmh._NET_DESKTOP_NAMES)
            change = WindowLayerChange::desktopList;
        // Observers are told what kind of thing changed, not how often, so a kind already waiting
        // is not added again.
        if (change && std::ranges::find(pending, *change) == pending.end()) pending.push_back(*change);
    }

    // Called after every request: events (and errors of unchecked requests) that xcb read
    // along with a reply wait in its queue, where the socket notifier does not see them.
    void collectQueued() {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(xcb)) take(event);
        // A delivery that is already posted will pick up whatever is added to the list before it
        // runs.
        if (pending.empty() || deliveryPosted) return;
        deliveryPosted = true;
        // Queued rather than called directly, so that observers do not run in the middle of the
        // query that found the events.
        QMetaObject::invokeMethod(
            &context, [this] { deliver(); }, Qt::QueuedConnection);
    }

    // Reached from the notifier or from a queued call. If the notifier has emptied the list first,
    // the queued call finds nothing to do.
    void deliver() {
        // Cleared before the observers run, since an observer may query the windows again and so
        // need a new delivery posted.
        deliveryPosted = false;
        // The list is taken out whole, so changes found while observers run go into a fresh one
        // and do not disturb this loop.
        const auto changes = std::exchange(pending, {});
        for (const WindowLayerChange change : changes) observers.notify(change);
    }

    // The window manager honours the first type of the list it knows; a window without one
    // is normal unless it is transient for another (a dialog).
    bool isNormalType(std::span<const xcb_atom_t> types, bool transient) const {
        // Types that settle the question with no. This table is longer than the one in typeOf(): a
        // combo or tooltip window is `other` there and not normal here.
        const xcb_atom_t otherTypes[] = {
            ewmh._NET_WM_WINDOW_TYPE_DESKTOP,      ewmh._NET_WM_WINDOW_TYPE_DOCK,
            ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,      ewmh._NET_WM_WINDOW_TYPE_MENU,
            ewmh._NET_WM_WINDOW_TYPE_UTILITY,      ewmh._NET_WM_WINDOW_TYPE_SPLASH,
            ewmh._NET_WM_WINDOW_TYPE_DIALOG,       ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
            ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU,   ewmh._NET_WM_WINDOW_TYPE_TOOLTIP,
            ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, ewmh._NET_WM_WINDOW_TYPE_COMBO,
            ewmh._NET_WM_WINDOW_TYPE_DND,
        };
        // Unknown atoms are passed over, so an unknown type followed by the normal one still gives
        // true.
        for (const xcb_atom_t type : types) {
            if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL) return true;
            if (std::ranges::find(otherTypes, type) != std::end(otherTypes)) return false;
        }
        // Reached with an empty list or one of unknown types only.
        return !transient;
    }
};

// A null name makes xcb use the DISPLAY environment variable.
X11WindowLayer::X11WindowLayer() : connection_(std::make_unique<Connection>(nullptr)) {}

X11WindowLayer::X11WindowLayer(const std::string& displayName)
    : connection_(std::make_unique<Connection>(displayName.c_str())) {}

// Defined here, where Connection is complete, as its unique_ptr needs to delete it.
X11WindowLayer::~X11WindowLayer() = default;

// Takes two round trips: one for the id of the active window, one for its description.
std::optional<DesktopWindow> X11WindowLayer::activeWindow() {
    if (!connection_->ready) return std::nullopt;
    auto& c = *connection_;
    const auto window = c.cardinalProperty(c.requestProperty(c.root, c.ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW));
    std::optional<DesktopWindow> active;
    // The window manager may write 0 for no active window. front() is valid because describe()
    // returns one entry for each id.
    if (window && *window != XCB_NONE) active = c.describe({*window}).front();
    c.collectQueued();
    return active;
}

std::vector<DesktopWindow> X11WindowLayer::windows() {
    if (!connection_->ready) return {};
    auto& c = *connection_;
    // This list is already in stacking order from the bottom, and describe() keeps it.
    const auto list = c.listProperty(c.requestProperty(c.root, c.ewmh._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW));
    auto windows = c.describe(list);
    c.collectQueued();
    return windows;
}

std::optional<WindowDetails> X11WindowLayer::details(std::uint32_t windowId) {
    if (!connection_->ready) return std::nullopt;
    auto& c = *connection_;
    // Every question goes out before the first answer is awaited.
    const auto attributesAsked = xcb_get_window_attributes(c.xcb, windowId);
    const auto geometryAsked = xcb_get_geometry(c.xcb, windowId);
    const auto typesAsked = xcb_get_property(c.xcb, 0, windowId, c.ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 64);
    const auto statesAsked = xcb_get_property(c.xcb, 0, windowId, c.ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
    // One unit is enough, as only the presence of a value matters.
    const auto transientAsked = xcb_get_property(c.xcb, 0, windowId, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    const auto processAsked = c.processes->ask(windowId);

    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c.xcb, attributesAsked, nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.xcb, geometryAsked, nullptr));
    const Reply<xcb_get_property_reply_t> types(xcb_get_property_reply(c.xcb, typesAsked, nullptr));
    const Reply<xcb_get_property_reply_t> states(xcb_get_property_reply(c.xcb, statesAsked, nullptr));
    const Reply<xcb_get_property_reply_t> transient(xcb_get_property_reply(c.xcb, transientAsked, nullptr));
    const std::optional<std::int64_t> processId = c.processes->answer(processAsked);
    // Checked only after every reply has been taken, so that none is left behind in xcb. These two
    // are required; a missing type, state or transient reply just counts as not set.
    if (!attributes || !geometry) return std::nullopt;

    WindowDetails details;
    details.processId = processId;
    details.width = geometry->width;
    details.height = geometry->height;
    details.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const bool isTransient = transient && xcb_get_property_value_length(transient.get()) > 0;
    details.normalType = c.isNormalType(atomsOf(types.get()), isTransient);
    // Points into `states`, which lives until the end of the method.
    const auto stateList = atomsOf(states.get());
    details.hidden = std::ranges::find(stateList, c.ewmh._NET_WM_STATE_HIDDEN) != stateList.end();
    return details;
}

bool X11WindowLayer::activate(std::uint32_t windowId) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    // The source type tells the window manager that the request comes from a pager-like tool
    // acting for the user, not from the window's own application.
    xcb_ewmh_request_change_active_window(&c.ewmh, c.screen, windowId, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    return c.flushed();
}

bool X11WindowLayer::close(std::uint32_t windowId) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    // Asks the window manager to close the window instead of killing its client, so the
    // application may still object or ask about unsaved work.
    xcb_ewmh_request_close_window(&c.ewmh, c.screen, windowId, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    return c.flushed();
}

bool X11WindowLayer::minimize(std::uint32_t windowId) {
    // internAtom() may have come back without the atom, and a message of type 0 would mean
    // nothing.
    if (!connection_->ready || connection_->wmChangeState == XCB_NONE) return false;
    auto& c = *connection_;
    // Built by hand because this is the older ICCCM message, sent to the root window but naming
    // the window to minimize.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowId;
    event.type = c.wmChangeState;
    event.data.data32[0] = iconicState;
    // These masks address the message to whoever manages the root window's children, which is the
    // window manager.
    xcb_send_event(c.xcb, 0, c.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return c.flushed();
}

bool X11WindowLayer::toggleMaximized(std::uint32_t windowId) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    // Both directions travel in one message, so the window manager toggles them together.
    xcb_ewmh_request_change_wm_state(&c.ewmh, c.screen, windowId, XCB_EWMH_WM_STATE_TOGGLE,
                                     c.ewmh._NET_WM_STATE_MAXIMIZED_VERT, c.ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    return c.flushed();
}

bool X11WindowLayer::showingDesktop() {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    const auto showing = c.cardinalProperty(c.requestProperty(c.root, c.ewmh._NET_SHOWING_DESKTOP, XCB_ATOM_CARDINAL));
    c.collectQueued();
    // A property that is missing counts as not showing.
    return showing.value_or(0) != 0;
}

// An EWMH window manager names its check window on the root window, and the check window names
// itself; it lists what it offers in _NET_SUPPORTED. Without one, a request to show the desktop
// goes to the root window and nobody acts on it.
std::string X11WindowLayer::showingDesktopUnavailable() {
    if (!connection_->ready) return "There is no X display to show the desktop on.";
    auto& c = *connection_;
    const auto check = c.cardinalProperty(c.requestProperty(c.root, c.ewmh._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW));
    // The second read guards against an id left on the root by a window manager that has ended:
    // its window is gone, so the read is absent and differs from `check`.
    const bool managed = check && c.cardinalProperty(c.requestProperty(*check, c.ewmh._NET_SUPPORTING_WM_CHECK,
                                                                       XCB_ATOM_WINDOW)) == check;
    if (!managed) {
        c.collectQueued();
        return "No window manager runs on this display, so there is no desktop to show.";
    }
    const std::vector<std::uint32_t> supported =
        c.listProperty(c.requestProperty(c.root, c.ewmh._NET_SUPPORTED, XCB_ATOM_ATOM));
    c.collectQueued();
    if (std::ranges::find(supported, c.ewmh._NET_SHOWING_DESKTOP) == supported.end())
        return "The window manager does not offer showing the desktop.";
    return {};
}

bool X11WindowLayer::setShowingDesktop(bool showing) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    // Goes out whether or not a window manager supports it; showingDesktopUnavailable() is what
    // tells.
    xcb_ewmh_request_change_showing_desktop(&c.ewmh, c.screen, showing ? 1 : 0);
    return c.flushed();
}

DesktopList X11WindowLayer::desktops() {
    DesktopList desktops;
    if (!connection_->ready) return desktops;
    auto& c = *connection_;
    // All three questions are sent before the first answer is awaited, which costs one round trip
    // instead of three.
    const auto count = c.requestProperty(c.root, c.ewmh._NET_NUMBER_OF_DESKTOPS, XCB_ATOM_CARDINAL);
    const auto current = c.requestProperty(c.root, c.ewmh._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
    const auto names = c.requestProperty(c.root, c.ewmh._NET_DESKTOP_NAMES, c.ewmh.UTF8_STRING);
    desktops.count = c.cardinalProperty(count).value_or(0);
    desktops.current = c.cardinalProperty(current);
    // The names follow each other, each ended by a NUL.
    const std::string joined = c.textProperty(names);
    // For "Main\0Web\0" the first name ends at 4 and the next starts at 5; after "Web" the start
    // is 9, the size, and the loop ends. An empty name between two NULs is kept, so later names
    // stay at their index.
    for (std::size_t start = 0; start < joined.size();) {
        // A last name without its NUL ends at the end of the text.
        const std::size_t end = std::min(joined.find('\0', start), joined.size());
        desktops.names.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    // An index outside the list is dropped: with 4 desktops only 0 to 3 stay. Without a count, any
    // index goes.
    if (desktops.current && *desktops.current >= desktops.count) desktops.current.reset();
    c.collectQueued();
    return desktops;
}

bool X11WindowLayer::switchToDesktop(std::uint32_t index) {
    if (!connection_->ready) return false;
    auto& c = *connection_;
    // The index is passed on unchecked; true says nothing about whether such a desktop exists.
    xcb_ewmh_request_change_current_desktop(&c.ewmh, c.screen, index, XCB_CURRENT_TIME);
    return c.flushed();
}

std::unique_ptr<Observation> X11WindowLayer::observe(std::function<void(WindowLayerChange)> observer) {
    // Root events are asked for only with the first observer. Without a display the observer is
    // still registered, but is never called.
    if (connection_->ready) connection_->startEvents();
    return connection_->observers.observe(std::move(observer));
}

}  // namespace corvane
