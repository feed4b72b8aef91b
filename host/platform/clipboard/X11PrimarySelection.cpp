/*
 * Runs the X11 selection exchange as a coroutine. A read checks the selection's owner, creates a
 * requestor window, asks the owner to write to that window's property, and suspends. The socket
 * notifier and each new wait drain the X events into per-window queues, and a posted call or a
 * timer resumes the suspended read. All reads share one connection, whose map leads from a window
 * id to the read that waits on it. Property events must be selected before the selection is
 * requested, and the notifier must go before the connection closes.
 */
#include "host/platform/clipboard/X11PrimarySelection.h"

#include "host/platform/time/Clock.h"
#include "host/platform/x11/X11ClientProcess.h"
#include "host/platform/x11/X11Requests.h"

#include <QtCore/QByteArray>
#include <QtCore/QSocketNotifier>

#include <xcb/xcb.h>

#include <coroutine>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

namespace corvane {

namespace {

using PropertyReply = X11Requests::Reply<xcb_get_property_reply_t>;

// Copies the value, because its pointer leads into the reply and dies with it. The length is
// already in bytes here, unlike the length passed when requesting a property.
QByteArray bytesOf(const xcb_get_property_reply_t& reply) {
    return QByteArray(static_cast<const char*>(xcb_get_property_value(&reply)), xcb_get_property_value_length(&reply));
}

// What the server told a requestor window.
struct Delivery {
    enum class Kind { selectionAnswered, propertyWritten, propertyDeleted };
    Kind kind;
    // The property the answer is in (XCB_NONE: refused), or the property that changed.
    xcb_atom_t property = XCB_NONE;
};

}  // namespace

// The requestor pointers are not owned: each requestor adds itself on construction and removes
// itself on destruction, so an entry is valid for as long as it is in the map.
struct X11PrimarySelection::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_visualid_t visual = 0;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    // The property of our requestor windows that answers are written to.
    xcb_atom_t answerProperty = XCB_NONE;
    std::optional<X11ClientProcess> processes;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<xcb_window_t, Requestor*> requestors;
    // Set only after the display, the screen and all three atoms were obtained; reads give up at
    // once while it is false.
    bool ready = false;

    Connection() {
        int screenNumber = 0;
        xcb = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(xcb)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
        // Steps to the screen that the display name selected: for number 1 the loop advances once.
        // If the number exceeds the screens there are, the iterator runs out and the connection
        // stays unready.
        for (; screens.rem > 0 && screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
        if (screens.rem == 0) return;
        root = screens.data->root;
        visual = screens.data->root_visual;
        utf8String = X11Requests::internAtom(xcb, "UTF8_STRING");
        incr = X11Requests::internAtom(xcb, "INCR");
        answerProperty = X11Requests::internAtom(xcb, "CORVANE_SELECTION");
        processes.emplace(xcb);
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xcb), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { readEvents(); });
        ready = utf8String != XCB_NONE && incr != XCB_NONE && answerProperty != XCB_NONE;
    }

    // Disconnecting closes the socket, so the notifier watching it goes first. Destroying the
    // notifier also drops the resumptions still queued on it, which capture this object.
    ~Connection() {
        notifier.reset();
        xcb_disconnect(xcb);
    }

    xcb_window_t primaryOwner() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, XCB_ATOM_PRIMARY), nullptr);
        if (!reply) return XCB_NONE;
        const xcb_window_t owner = reply->owner;
        std::free(reply);
        return owner;
    }

    // Reads the answer property of a requestor window and deletes it, as the protocol asks.
    PropertyReply takeAnswer(xcb_window_t window) {
        // The protocol counts the length in 32-bit units, so 16 MiB becomes 4194304 words.
        constexpr auto words = static_cast<std::uint32_t>(maxTextBytes / 4);
        // The argument 1 asks for deletion, which the server carries out only if the whole value
        // fitted. A longer value leaves bytes_after above zero, which callers treat as a failed
        // read.
        return PropertyReply(xcb_get_property_reply(
            xcb, xcb_get_property(xcb, 1, window, answerProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    }

    void readEvents();
    void resumeLater(xcb_window_t window);
};

// A window of ours that one read asks the selection's holder to write its answer to, with
// the events that came for it.
class X11PrimarySelection::Requestor {
public:
    Requestor(Connection& connection, Clock& clock) : connection_(connection), clock_(clock) {
        window_ = xcb_generate_id(connection_.xcb);
        // Without this mask the server would not report property changes on the window, and the
        // parts of an INCR transfer would go unnoticed. The window is never mapped, so it does not
        // appear on screen.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_.xcb, XCB_COPY_FROM_PARENT, window_, connection_.root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, connection_.visual, XCB_CW_EVENT_MASK, &events);
        connection_.requestors.emplace(window_, this);
    }
    // Leaving the map first makes events still on their way to this window fall through in
    // readEvents. The flush sends the destroy request now, since no reply is awaited that would
    // push it out.
    ~Requestor() {
        connection_.requestors.erase(window_);
        xcb_destroy_window(connection_.xcb, window_);
        xcb_flush(connection_.xcb);
    }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;

    xcb_window_t window() const { return window_; }

    void deliver(Delivery delivery) { arrived_.push_back(delivery); }
    bool waiting() const { return static_cast<bool>(waiting_); }
    // Ends the wait in progress, if any.
    void resume() {
        // The handle is cleared before resuming because the resumed coroutine may start its next
        // wait, and store a new handle, before this call returns.
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
    }
    // Ends the wait in progress when there is something for it (a wait that began after the
    // delivery was noticed may have nothing yet).
    void resumeIfDelivered() {
        if (!arrived_.empty() || xcb_connection_has_error(connection_.xcb)) resume();
    }

    // The next delivery of the kind, skipping others; absent once the deadline has passed or
    // the connection is lost.
    QCoro::Task<std::optional<Delivery>> next(Delivery::Kind kind, Clock::MonotonicTime deadline) {
        while (true) {
            // The deadline is fixed by the caller, so skipped deliveries do not extend it. The
            // cast drops fractions: with 0.4 ms left the count is 0 and the wait ends.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_.monotonicNow());
            if (left.count() <= 0) co_return std::nullopt;
            const std::optional<Delivery> delivery = co_await NextDelivery{*this, left, nullptr};
            if (!delivery || delivery->kind == kind) co_return delivery;
        }
    }

private:
    struct NextDelivery {
        Requestor& requestor;
        std::chrono::milliseconds timeout;
        std::unique_ptr<ScheduledCall> timer;

        bool await_ready() {
            // Waiting for a reply can make xcb take events off the socket into its own queue,
            // after which the notifier would not fire for them. Draining that queue before
            // suspending keeps such an event from being missed until the timeout.
            requestor.connection_.readEvents();
            return !requestor.arrived_.empty() || xcb_connection_has_error(requestor.connection_.xcb);
        }
        void await_suspend(std::coroutine_handle<> waiting) {
            requestor.waiting_ = waiting;
            Requestor* waker = &requestor;
            timer = requestor.clock_.schedule(timeout, [waker] { waker->resume(); });
        }
        std::optional<Delivery> await_resume() {
            timer.reset();
            // Nothing queued means the timer fired or the connection was lost. Otherwise one
            // delivery is taken and the rest stay for later waits, which then continue without
            // suspending.
            if (requestor.arrived_.empty()) return std::nullopt;
            const Delivery delivery = requestor.arrived_.front();
            requestor.arrived_.pop_front();
            return delivery;
        }
    };

    Connection& connection_;
    Clock& clock_;
    xcb_window_t window_ = XCB_NONE;
    std::deque<Delivery> arrived_;
    std::coroutine_handle<> waiting_;
};

void X11PrimarySelection::Connection::readEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
        std::optional<std::pair<xcb_window_t, Delivery>> delivery;
        // The top bit marks events that another client sent, as a selection's holder does with its
        // answer. A sent SelectionNotify arrives as 159, and 159 & 0x7f gives 31, its plain type.
        switch (event->response_type & 0x7f) {
            case XCB_SELECTION_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
                delivery.emplace(notify->requestor, Delivery{Delivery::Kind::selectionAnswered, notify->property});
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                const auto kind = notify->state == XCB_PROPERTY_NEW_VALUE ? Delivery::Kind::propertyWritten
                                                                          : Delivery::Kind::propertyDeleted;
                delivery.emplace(notify->window, Delivery{kind, notify->atom});
                break;
            }
            default: break;
        }
        std::free(event);
        if (!delivery) continue;
        const auto found = requestors.find(delivery->first);
        if (found == requestors.end()) continue;
        found->second->deliver(delivery->second);
        if (found->second->waiting()) resumeLater(delivery->first);
    }
    // A lost connection can leave the socket permanently readable, which would make the notifier
    // fire without end. Waiting reads are woken so that they end now rather than at their timeout.
    // Resuming is only posted, so the map does not change during this loop.
    if (xcb_connection_has_error(xcb)) {
        if (notifier) notifier->setEnabled(false);
        for (const auto& [window, requestor] : requestors)
            if (requestor->waiting()) resumeLater(window);
    }
}

// Resumes a waiting read from the event loop rather than from inside the event reading,
// and only if it still waits then.
void X11PrimarySelection::Connection::resumeLater(xcb_window_t window) {
    QMetaObject::invokeMethod(
        notifier.get(),
        [this, window] {
            // The window is looked up again because the read may have finished, and its requestor
            // gone, since the call was posted. Several deliveries may post several calls; the
            // extra ones find nothing to resume.
            const auto found = requestors.find(window);
            if (found != requestors.end()) found->second->resumeIfDelivered();
        },
        Qt::QueuedConnection);
}

X11PrimarySelection::X11PrimarySelection(Clock& clock) : clock_(clock), connection_(std::make_unique<Connection>()) {}

// Defined here because destroying the unique_ptr needs the complete Connection type.
X11PrimarySelection::~X11PrimarySelection() = default;

QCoro::Task<std::optional<QString>> X11PrimarySelection::textHeldBy(std::int64_t processId) {
    Connection& c = *connection_;
    if (!c.ready || xcb_connection_has_error(c.xcb)) co_return std::nullopt;
    const xcb_window_t holder = c.primaryOwner();
    // The owner's process is compared before anything is requested, so a holder in another process
    // is not asked for its text.
    if (holder == XCB_NONE || c.processes->of(holder) != processId) co_return std::nullopt;

    // Lives in the coroutine's frame: the window persists across the waits and is destroyed on
    // every way out.
    Requestor requestor(c, clock_);
    for (const xcb_atom_t target : {c.utf8String, xcb_atom_t{XCB_ATOM_STRING}}) {
        xcb_convert_selection(c.xcb, requestor.window(), XCB_ATOM_PRIMARY, target, c.answerProperty, XCB_CURRENT_TIME);
        // Requests sit in xcb's buffer until flushed; without this the wait could pass before the
        // holder was even asked.
        xcb_flush(c.xcb);
        const auto answered =
            co_await requestor.next(Delivery::Kind::selectionAnswered, clock_.monotonicNow() + answerTimeout);
        if (!answered) co_return std::nullopt;
        if (answered->property == XCB_NONE) continue;  // not offered in this form
        const std::optional<QByteArray> bytes = co_await readAnswer(requestor);
        // The text counts only if it came from the holder that was asked.
        if (!bytes || c.primaryOwner() != holder) co_return std::nullopt;
        QByteArray text = *bytes;
        // Some holders count a terminating zero byte as text. At most one is removed: four bytes
        // "abc\0" become "abc".
        if (text.endsWith('\0')) text.chop(1);
        co_return target == c.utf8String ? QString::fromUtf8(text) : QString::fromLatin1(text);
    }
    co_return std::nullopt;
}

// The answer written to the requestor window: in one piece, or in parts when the holder
// announces it with INCR, each part taken (deleted) to ask for the next until an empty one.
QCoro::Task<std::optional<QByteArray>> X11PrimarySelection::readAnswer(Requestor& requestor) {
    Connection& c = *connection_;
    // When this is an INCR announcement, its own property event came before the answer event and
    // was skipped while waiting for that, so the loop below starts with the first real part.
    const PropertyReply first = c.takeAnswer(requestor.window());
    if (!first || first->bytes_after > 0) co_return std::nullopt;
    if (first->type != c.incr) co_return bytesOf(*first);

    xcb_flush(c.xcb);
    QByteArray whole;
    while (true) {
        // Each wait gets a fresh deadline, so a long transfer may take far more than answerTimeout
        // in total as long as parts keep coming.
        const auto written =
            co_await requestor.next(Delivery::Kind::propertyWritten, clock_.monotonicNow() + answerTimeout);
        if (!written) co_return std::nullopt;
        if (written->property != c.answerProperty) continue;
        const PropertyReply part = c.takeAnswer(requestor.window());
        xcb_flush(c.xcb);
        if (!part || part->bytes_after > 0) co_return std::nullopt;
        const QByteArray bytes = bytesOf(*part);
        if (bytes.isEmpty()) co_return whole;
        // takeAnswer limits a single part, this limits the sum: 10 MiB followed by 7 MiB is given
        // up, while exactly 16 MiB passes.
        if (whole.size() + bytes.size() > maxTextBytes) co_return std::nullopt;
        whole.append(bytes);
    }
}

}  // namespace corvane
